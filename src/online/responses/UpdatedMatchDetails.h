#pragma once
// The body of "updatedMatchDetails": the outcome of the bid round.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/responses/Deck.h"
#include "online/responses/Card.h"
#include "online/responses/RandomCardFromDeck.h"

namespace halvorn::socket::responses {

struct UpdatedMatchDetails {
  std::string dominantSuite;
  std::vector<Deck> deck;
  std::vector<Card> cards;
  bool bidRound = false;
  RandomCardFromDeck randomCardFromDeck;
  std::string bidWinner;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static UpdatedMatchDetails FromJson(const nlohmann::json& body);
  static UpdatedMatchDetails FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
