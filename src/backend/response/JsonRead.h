#pragma once
// The reading rules of every REST answer record. Answers come from the backend and are
// untrusted; a record is read *over* the one of the previous answer of its kind:
// - keys match field names exactly; unknown keys are ignored;
// - a missing key, a null, or a value of the wrong type leaves the field as it was;
// - `int` takes a JSON integer that fits, or a whole number written with a fraction
//   part (100.0); `bool` only true or false; `std::string` only a string;
// - a nested record present as an object is read over the nested record in place, so its
//   own missing fields keep their values too;
// - a list present as an array replaces the list; its elements are read fresh (from
//   defaults), and an element that is not an object is skipped;
// - a field the client never reads (`any` in the record tables) keeps whatever JSON
//   value the answer holds under its key, null included.
// The envelope is the exception: see ReadAnswer.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/socketio/SafeJson.h"

namespace halvorn::api::response::json_read {

using Json = nlohmann::json;

// The value under `key`, or nullptr when `body` is not an object or lacks the key.
inline const Json* Find(const Json& body, std::string_view key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}

inline void ReadValue(const Json& v, std::string& out) {
  if (v.is_string()) out = v.get_ref<const std::string&>();
}

inline void ReadValue(const Json& v, bool& out) {
  if (v.is_boolean()) out = v.get<bool>();
}

inline void ReadValue(const Json& v, int& out) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) out = static_cast<int>(n);
  } else if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
      out = static_cast<int>(n);
    }
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    // Converting an out-of-range double to int is undefined; such a value is refused.
    if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max()) {
      out = static_cast<int>(d);
    }
  }
}

// `any` fields.
inline void ReadValue(const Json& v, Json& out) { out = v; }

template <class Record>
concept JsonRecord = requires(Record& r, const Json& j) {
  { r.ReadJson(j) };
};

template <JsonRecord Record>
void ReadValue(const Json& v, Record& out) {
  if (v.is_object()) out.ReadJson(v);
}

template <class T>
void ReadValue(const Json& v, std::vector<T>& out) {
  if (!v.is_array()) return;
  std::vector<T> items;
  items.reserve(v.size());
  for (const Json& element : v) {
    if constexpr (JsonRecord<T>) {
      if (!element.is_object()) continue;
    }
    T item{};
    ReadValue(element, item);
    items.push_back(std::move(item));
  }
  out = std::move(items);
}

// Reads `body[key]` over `out` when the key is there.
template <class T>
void Read(const Json& body, std::string_view key, T& out) {
  if (const Json* v = Find(body, key)) ReadValue(*v, out);
}

// Reads an answer's text over a whole record. The envelope is reset first: an answer
// that does not say `success` true is a failure, and one without a `message` has none,
// whatever the previous answer of that kind said; otherwise a broken answer after a good
// one would pass as a success and reach the caller with stale data. The other fields
// follow the rules above. Returns false, leaving all but the envelope untouched, when
// the text is not a JSON object (or nests too deep to be read safely).
template <class Record>
bool ReadAnswer(std::string_view text, Record& record) {
  record.success = false;
  record.message.clear();
  auto parsed = engine::ParseUntrustedJson(text);
  if (!parsed || !parsed->is_object()) return false;
  record.ReadJson(*parsed);
  return true;
}

}  // namespace halvorn::api::response::json_read
