#pragma once
// The body of "roundWinner".
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/responses/Deck.h"

namespace halvorn::socket::responses {

struct RoundEndResponse {
  bool winner = false;
  std::vector<Deck> deck;
  bool gameComplete = false;
  std::string gameWinner;
  bool gameDraw = false;
  int points = 0;
  bool tournamentEnd = false;
  std::string specialMove;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static RoundEndResponse FromJson(const nlohmann::json& body);
  static RoundEndResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
