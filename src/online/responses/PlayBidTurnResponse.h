#pragma once
// The body of "playBidTurn".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct PlayBidTurnResponse {
  bool playBidTurn = false;
  std::string turn;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static PlayBidTurnResponse FromJson(const nlohmann::json& body);
  static PlayBidTurnResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
