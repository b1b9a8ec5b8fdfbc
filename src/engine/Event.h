#pragma once
// Listener lists for widgets and notifications. Listeners may add or remove listeners
// (their own included) while the event is being raised: the raise walks a snapshot and
// skips any listener removed meanwhile.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

template <typename... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  ListenerId Add(Fn fn) {
    auto entry = std::make_shared<Entry>(Entry{++nextId_, std::move(fn), true});
    entries_.push_back(entry);
    return entry->id;
  }
  void Remove(ListenerId id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](auto& e) { return e->id == id; });
    if (it != entries_.end()) {
      (*it)->alive = false;
      entries_.erase(it);
    }
  }
  void RemoveAll() {
    for (auto& e : entries_) e->alive = false;
    entries_.clear();
  }
  std::size_t Count() const { return entries_.size(); }

  void Invoke(Args... args) const {
    auto snapshot = entries_;
    for (auto& e : snapshot)
      if (e->alive) e->fn(args...);
  }

 private:
  struct Entry {
    ListenerId id;
    Fn fn;
    bool alive;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  ListenerId nextId_ = 0;
};

}  // namespace engine
