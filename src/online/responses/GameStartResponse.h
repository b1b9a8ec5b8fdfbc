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

  // Overwrites the kept record with a new match's body. The record is replaced as a
  // whole: a key that a later body leaves out reads as its default, so nothing of the
  // previous match (its opponent, its hand) leaks into the new one.
  void ReadOver(const nlohmann::json& body);
  void ReadOver(std::string_view text);
};

}  // namespace halvorn::socket::responses
