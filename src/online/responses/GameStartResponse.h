#pragma once
// The body of "gameStart".
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/responses/Deck.h"
#include "online/responses/Card.h"
#include "online/responses/OpponentCard.h"
#include "online/responses/OpponentInfo.h"

namespace halvorn::socket::responses {

struct GameStartResponse {
  std::string matchId;
  std::vector<Deck> deck;
  std::string turn;
  bool bidRound = false;
  std::vector<Card> cards;
  std::vector<OpponentCard> opponentCards;
  OpponentInfo opponentInfo;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static GameStartResponse FromJson(const nlohmann::json& body);
  static GameStartResponse FromText(std::string_view text);

  // Reads a new match's body over the kept record: every key the body holds overwrites
  // its field, and a key it leaves out keeps the previous match's value (the stand-in
  // server always sends every key).
  void ReadOver(const nlohmann::json& body);
  void ReadOver(std::string_view text);
};

}  // namespace halvorn::socket::responses
