#pragma once
// Records declared once: a record is a plain struct whose fields are named as their JSON
// keys, described with BOOST_DESCRIBE_STRUCT, and read (and, for what the client sends,
// written) by the templates below from that one description. The rules:
// - keys are matched to field names exactly; unknown keys are ignored;
// - a key that is missing, null or of the wrong kind leaves its field as it was, so a
//   fresh record keeps its defaults and a kept record keeps the previous body's value;
// - scalars follow ReadScalar (Json.h);
// - a nested record present as an object is read over the nested record in place, and
//   one present as null becomes a record of defaults (a handler reads a nested record
//   without testing for its absence; null says there is none);
// - a list present as an array replaces the list; its elements are read fresh, and an
//   element of the wrong kind (null included) is skipped, so a list never gains an item
//   that no id names;
// - an `Any` field (a value the client never reads) keeps the value's compact text.
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/json/Json.h"

namespace engine::json {

// A field whose value the client never reads: kept as the compact text it arrived as
// (empty when it never arrived).
struct Any {
  std::string text;
};

template <class T>
inline constexpr bool kIsRecord = boost::describe::has_describe_members<T>::value;

template <class T>
using Members = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class R>
void ReadFields(const Value& object, R& record);

template <class T>
bool ReadValue(const Value& v, T& out) {
  if constexpr (kIsRecord<T>) {
    if (v.IsNull()) {
      out = T{};
      return true;
    }
    if (!v.IsObject()) return false;
    ReadFields(v, out);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!v.IsArray()) return false;
    T items;
    items.reserve(v.Size());
    v.ForEachElement([&](Value element) {
      if (element.IsNull()) return;  // no element, not an element of defaults
      typename T::value_type item{};
      if (ReadValue(element, item)) items.push_back(std::move(item));
    });
    out = std::move(items);
    return true;
  } else if constexpr (std::is_same_v<T, Any>) {
    out.text = v.Text();
    return true;
  } else {
    return ReadScalar(v, out);
  }
}

template <class R>
void ReadFields(const Value& object, R& record) {
  object.ForEachField([&](std::string_view key, Value v) {
    boost::mp11::mp_for_each<Members<R>>([&](auto member) {
      if (key == member.name) ReadValue(v, record.*member.pointer);
    });
  });
}

// Reads `text` over `record`; false, leaving the record untouched, when the text is not
// a JSON object within the limits of Parse.
template <class R>
bool ReadOverText(std::string_view text, R& record, std::size_t maxBytes = kMaxUntrustedBytes) {
  auto root = Parse(text, maxBytes);
  if (!root || !root->IsObject()) return false;
  ReadFields(*root, record);
  return true;
}

template <class R>
R FromText(std::string_view text) {
  R record{};
  ReadOverText(text, record);
  return record;
}

// ---- writing what the client sends: keys in declaration order, written compactly ------

template <class R>
void AppendObject(std::string& out, const R& record) {
  out += '{';
  bool first = true;
  boost::mp11::mp_for_each<Members<R>>([&](auto member) {
    if (!first) out += ',';
    first = false;
    AppendQuoted(out, member.name);
    out += ':';
    const auto& v = record.*member.pointer;
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::string>) {
      AppendQuoted(out, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      out += v ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
      out += std::to_string(v);
    } else {
      static_assert(kIsRecord<T>, "a sent field is a text, a bool, an integer or a record");
      AppendObject(out, v);
    }
  });
  out += '}';
}

template <class R>
std::string ToText(const R& record) {
  std::string out;
  AppendObject(out, record);
  return out;
}

// The same object for an emit that takes a JSON value, keys in the same order.
template <class R>
nlohmann::ordered_json ToObject(const R& record) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  boost::mp11::mp_for_each<Members<R>>([&](auto member) {
    const auto& v = record.*member.pointer;
    if constexpr (kIsRecord<std::decay_t<decltype(v)>>) {
      body[member.name] = ToObject(v);
    } else {
      body[member.name] = v;
    }
  });
  return body;
}

}  // namespace engine::json

// Out-of-line entry points a record declares (`static R FromText(std::string_view)`;
// `std::string ToJson() const` and `nlohmann::ordered_json ToObject() const` for what is
// sent), defined where the record's description is visible.
#define TQ_JSON_FROM_TEXT(R) \
  R R::FromText(std::string_view text) { return ::engine::json::FromText<R>(text); }
#define TQ_JSON_WRITERS(R)                                                         \
  std::string R::ToJson() const { return ::engine::json::ToText(*this); }          \
  nlohmann::ordered_json R::ToObject() const { return ::engine::json::ToObject(*this); }
