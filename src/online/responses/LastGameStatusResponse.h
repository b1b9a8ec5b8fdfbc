#pragma once
// The body of "lastGameStatus".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct LastGameStatusResponse {
  std::string message;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static LastGameStatusResponse FromJson(const nlohmann::json& body);
  static LastGameStatusResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
