#include "gameplay/Rules.h"

namespace gameplay {

TurnHandler DecideTrick(const CardFace& mine, const CardFace& opponents, CardSuite dominant, TurnHandler leader) {
  if (mine.suite == opponents.suite) {
    if (mine.points != opponents.points)
      return mine.points > opponents.points ? TurnHandler::myTurn : TurnHandler::opponentTurn;
    if (mine.value != opponents.value)
      return mine.value > opponents.value ? TurnHandler::myTurn : TurnHandler::opponentTurn;
    return TurnHandler::opponentTurn;
  }
  if (mine.suite == dominant) return TurnHandler::myTurn;
  if (opponents.suite == dominant) return TurnHandler::opponentTurn;
  return leader;
}

}  // namespace gameplay
