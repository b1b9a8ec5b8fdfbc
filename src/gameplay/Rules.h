#pragma once
// The rule that decides a trick, apart from any scene object so that it can be read and
// tested from a table.
#include "shell/Enums.h"

namespace gameplay {

struct CardFace {
  CardSuite suite = CardSuite::none;
  int points = 0;
  int value = 0;
};

// Same suit: more points, then the higher value, then the opponent. Different suits: a
// dominant card wins (the player's is looked at first), else the card that led.
TurnHandler DecideTrick(const CardFace& mine, const CardFace& opponents, CardSuite dominant, TurnHandler leader);

}  // namespace gameplay
