#pragma once
// The one set of reading rules for every record of the socket channel. Bodies come from
// the server and are untrusted:
// - keys match field names exactly; unknown keys are ignored;
// - a missing key, a null, or a value of the wrong type leaves the field at its default
//   (strings empty, numbers 0, booleans false, lists empty);
// - `int` takes only JSON integers that fit; `float` any finite number within range;
//   `bool` only true or false;
// - a nested record that is missing or not an object reads as a record of defaults, so
//   it is never absent;
// - a list element of the wrong type is skipped: a hand never gains a card that no
//   card id names.
#include <cmath>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/socketio/SafeJson.h"

namespace halvorn::socket::responses::json_read {

using Json = nlohmann::json;

// The body as a JSON value; null when the text is not JSON or nests too deep.
inline Json ParseBody(std::string_view text) {
  auto parsed = engine::ParseUntrustedJson(text);
  return parsed ? std::move(*parsed) : Json();
}

// The value under `key`, or nullptr when `body` is not an object or lacks the key.
inline const Json* Find(const Json& body, std::string_view key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}

inline bool ReadValue(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get_ref<const std::string&>();
  return true;
}

inline bool ReadValue(const Json& v, int& out) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(n);
    return true;
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(n);
    return true;
  }
  return false;
}

inline bool ReadValue(const Json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  // Converting a double beyond float's range is undefined; such a value is unusable.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

inline bool ReadValue(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

template <class Record>
concept JsonRecord = requires(const Json& j) {
  { Record::FromJson(j) } -> std::same_as<Record>;
};

template <JsonRecord Record>
bool ReadValue(const Json& v, Record& out) {
  out = Record::FromJson(v.is_object() ? v : Json::object());
  return true;
}

template <class T>
bool ReadValue(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return false;
  std::vector<T> items;
  items.reserve(v.size());
  for (const Json& element : v) {
    if constexpr (JsonRecord<T>) {
      if (!element.is_object()) continue;
    }
    T item{};
    if (ReadValue(element, item)) items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

// Reads `body[key]` into `out` when it is there with the right type. Records are read
// fresh, so a field left alone keeps its default.
template <class T>
void Read(const Json& body, std::string_view key, T& out) {
  const Json* v = Find(body, key);
  if constexpr (JsonRecord<T>) {
    ReadValue(v ? *v : Json(), out);  // a nested record is never absent
  } else {
    if (v) ReadValue(*v, out);
  }
}

}  // namespace halvorn::socket::responses::json_read
