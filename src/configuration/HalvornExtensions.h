#pragma once
// Collection helpers used across the shell: lists that keep one copy of each item and
// dictionaries whose first value of a key stays.
#include <algorithm>
#include <utility>
#include <vector>

namespace HalvornExtensions {

// Adds `item` unless an equal item is already in the list. True when it was added.
template <typename T, typename U>
bool AddIfNotAvailable(std::vector<T>& list, U&& item) {
  if (std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(std::forward<U>(item));
  return true;
}

// Adds the entry unless the key is present; an existing value is never replaced.
template <typename Map, typename K, typename V>
bool AddIfNotAvailable(Map& dictionary, K&& key, V&& value)
  requires requires { dictionary.find(key) == dictionary.end(); }
{
  if (dictionary.find(key) != dictionary.end()) return false;
  dictionary.emplace(std::forward<K>(key), std::forward<V>(value));
  return true;
}

// Removes the first item equal to `item`, if any. True when one was removed.
template <typename T, typename U>
bool RemoveIfNotAvailable(std::vector<T>& list, const U& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Drops every absent element (null pointers, empty handles), then returns the first
// element that satisfies `match`, or an absent one.
template <typename P, typename Pred>
P RemoveNull_Find(std::vector<P>& list, Pred match) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const P& p) { return !p; }), list.end());
  auto it = std::find_if(list.begin(), list.end(), [&](const P& p) { return match(p); });
  return it == list.end() ? P{} : *it;
}

}  // namespace HalvornExtensions
