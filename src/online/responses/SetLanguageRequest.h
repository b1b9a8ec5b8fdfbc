#pragma once
// The body of "setLanguage".
#include <string>

#include <nlohmann/json.hpp>

#include "shell/Enums.h"

namespace halvorn::socket::responses {

struct SetLanguageRequest {
  std::string language;

  // "en" for English, "sw" for Swahili.
  static SetLanguageRequest For(GameLanguage language);

  // The body as an object with its keys in wire order, for the socket's emit.
  nlohmann::ordered_json ToObject() const;
  // The same, written compactly.
  std::string ToJson() const;
};

}  // namespace halvorn::socket::responses
