#pragma once
// The body of "setLanguageSuccess".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct LanguageResponse {
  std::string language;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static LanguageResponse FromJson(const nlohmann::json& body);
  static LanguageResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
