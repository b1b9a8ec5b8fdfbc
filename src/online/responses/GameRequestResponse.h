#pragma once
// The body of "gameRequest" (also the payload of a game-request push).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct GameRequestResponse {
  std::string roomId;
  std::string message;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static GameRequestResponse FromJson(const nlohmann::json& body);
  static GameRequestResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
