#pragma once
// The rule that decides a trick, apart from any scene object so that it can be read and
// tested from a table.
#include <string>

#include "shell/Enums.h"

namespace gameplay {

// A card as the rules see it. An empty id is a card whose face is not known (its back).
struct CardFace {
  CardSuite suite = CardSuite::none;
  int points = 0;
  int value = 0;
  std::string id;
  // Where a presenter keeps this card (its place in the deck as built); the rules never
  // read it. -1: none.
  int slot = -1;
  bool Known() const { return !id.empty(); }
  // Points only, as the rules compare cards.
  bool Beats(const CardFace& o) const { return points > o.points; }
};

// The suit named by the first letter of a card id, in either case; none otherwise.
CardSuite SuiteOfId(const std::string& id);

// Same suit: more points, then the higher value, then the opponent. Different suits: a
// dominant card wins (the player's is looked at first), else the card that led.
TurnHandler DecideTrick(const CardFace& mine, const CardFace& opponents, CardSuite dominant, TurnHandler leader);

}  // namespace gameplay
