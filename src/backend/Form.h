#pragma once
// A request form: text fields in the order sent, and at most one file (which makes the
// request a multipart form). A form is written from a request record's description, the
// same one-declaration table the answers are read with.
#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/http/HttpClient.h"

struct APIForm {
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<engine::HttpFilePart> file;

  void AddField(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
  void AddBinaryData(std::string fieldName, std::vector<std::uint8_t> bytes, std::string fileName,
                     std::string mimeType) {
    file = engine::HttpFilePart{std::move(fieldName), std::move(fileName), std::move(mimeType), std::move(bytes)};
  }
};

// The fields of `record` in declaration order, each named as its member: a text as it
// is, an integer in decimal, an optional field only when it holds a value.
template <class Record>
APIForm ToForm(const Record& record) {
  APIForm form;
  using Members =
      boost::describe::describe_members<Record, boost::describe::mod_public | boost::describe::mod_inherited>;
  boost::mp11::mp_for_each<Members>([&](auto member) {
    const auto& v = record.*member.pointer;
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, std::string>) {
      form.AddField(member.name, v);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
      if (v) form.AddField(member.name, *v);
    } else {
      static_assert(std::is_integral_v<T>, "a form field is a text, an optional text or an integer");
      form.AddField(member.name, std::to_string(v));
    }
  });
  return form;
}
