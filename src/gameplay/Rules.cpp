/*
 * Card rules as plain functions without state: the suit read from an id's first letter, the winner
 * of a trick, and which cards may answer a bid.
 */
#include "gameplay/Rules.h"

namespace gameplay {

CardSuite SuiteOfId(const std::string& id) {
  if (id.empty()) return CardSuite::none;
  switch (id[0]) {
    case 'd':
    case 'D':
      return CardSuite::diamond;
    case 'c':
    case 'C':
      return CardSuite::club;
    case 's':
    case 'S':
      return CardSuite::spades;
    case 'h':
    case 'H':
      return CardSuite::hearts;
    default:
      return CardSuite::none;
  }
}

// Within one suit points decide before value, and a full tie goes to the leader. Across suits the
// dominant one wins; with neither card dominant, the leader does.
TurnHandler DecideTrick(const CardFace& mine, const CardFace& opponents, CardSuite dominant, TurnHandler leader) {
  if (mine.suite == opponents.suite) {
    if (mine.points != opponents.points)
      return mine.points > opponents.points ? TurnHandler::myTurn : TurnHandler::opponentTurn;
    if (mine.value != opponents.value)
      return mine.value > opponents.value ? TurnHandler::myTurn : TurnHandler::opponentTurn;
    return leader;
  }
  if (mine.suite == dominant) return TurnHandler::myTurn;
  if (opponents.suite == dominant) return TurnHandler::opponentTurn;
  return leader;
}

bool BidAnswerAllowed(const CardFace& bidCard, const CardFace& card) { return card.suite != bidCard.suite; }

// A back counts as a possible answer, since its suit isn't known. An empty hand can't answer.
bool CanAnswerBid(const CardFace& bidCard, const std::vector<CardFace>& hand) {
  for (const CardFace& c : hand)
    if (!c.Known() || BidAnswerAllowed(bidCard, c)) return true;
  return false;
}

}  // namespace gameplay
