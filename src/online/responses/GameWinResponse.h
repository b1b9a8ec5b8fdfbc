#pragma once
// The body of "gameWin".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct GameWinResponse {
  std::string winnerId;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static GameWinResponse FromJson(const nlohmann::json& body);
  static GameWinResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
