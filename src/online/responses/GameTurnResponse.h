#pragma once
// The body of "gameTurn".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct GameTurnResponse {
  std::string turn;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static GameTurnResponse FromJson(const nlohmann::json& body);
  static GameTurnResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
