#pragma once
// The snapshot of a running match inside "selfMatchDetails".
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/responses/Deck_Smd.h"
#include "online/responses/Card_Smd.h"
#include "online/responses/OpponentCard_Smd.h"
#include "online/responses/MyCardPlayed.h"
#include "online/responses/OpponentCardPlayed.h"
#include "online/responses/Opponent.h"

namespace halvorn::socket::responses {

struct MatchDetails {
  std::vector<Deck_Smd> deck;
  std::vector<Card_Smd> cards;
  std::vector<OpponentCard_Smd> opponentCards;
  bool bidRound = false;
  bool bidStatus = false;
  std::string turn;
  int myPoints = 0;
  int opponentPoints = 0;
  MyCardPlayed myCardPlayed;
  OpponentCardPlayed opponentCardPlayed;
  float turnleftTime = 0.0f;
  Opponent opponent;
  std::string dominantSuite;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static MatchDetails FromJson(const nlohmann::json& body);
  static MatchDetails FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
