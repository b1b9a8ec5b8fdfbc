#pragma once
// The expert opponent: a search that plays from what one side may know and nothing more.
//
// Before the deck runs out it samples deals of the cards that side has not seen (the
// other hand and the deck order), consistent with everything seen, and grows one search
// tree over those deals (information-set Monte Carlo tree search), each deal played to its
// end by a quick card-playing policy. Once the deck is empty every card is known to both
// sides and the rest of the match is solved exactly (alpha-beta with a transposition
// table over at most ten cards).
//
// The search is given a view, never the match: `ViewOf` is the one place that reads the
// match, and it copies only the side's own hand, the cards seen and the counts. A budget
// of iterations and of wall-clock time bounds each move, so a slow machine plays weaker
// rather than slower.
#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/Match.h"

namespace gameplay {

// What one side knows at its move.
struct SideView {
  TurnHandler side = TurnHandler::none;
  CardSuite dominant = CardSuite::none;
  std::vector<CardFace> hand;
  // Cards seen that the other side still holds (a bid card it took back).
  std::vector<CardFace> otherKnown;
  // Every card this side has not seen: in the other hand or in the deck.
  std::vector<CardFace> unseen;
  int otherHandSize = 0;
  int deckSize = 0;
  // The other side's card on the table when this side answers; an empty id when it leads.
  CardFace led;
  int score = 0;
  int otherScore = 0;
  // The bid round: this card is the bid card or the answer to one.
  bool bid = false;
};

// `deck` is every card of the match as the deck was built. Cards of the match that `deck`
// does not name are left out of the unseen ones.
SideView ViewOf(const Match& match, TurnHandler side, const std::vector<CardFace>& deck);

struct ExpertBudget {
  int iterations = 6000;
  // Wall-clock time; 0: iterations alone bound the search (repeatable runs, tests).
  double seconds = 0.030;
};

// The expected final points of one card of the hand, from what the side knew.
struct CardEstimate {
  std::string id;
  double points = 0;     // the side's expected final score after playing it
  double deviation = 0;  // standard error of that mean
  int samples = 0;
};

// Why the chosen card, in a few words (a localization key and the points it names).
struct ExpertReason {
  const char* key = "";
  int points = 0;
};

// The whole rest of the match when every card is known (the deck is empty).
struct EndgameSolution {
  std::string best;  // the card to play, an id of the side's hand
  int points = 0;    // the points this side still takes with best play by both
};

class Expert {
 public:
  // The card to play now: an id of `view.hand`, empty only for an empty hand. The same
  // view and seed give the same card while the iterations, not the clock, end the search.
  static std::string Choose(const SideView& view, std::uint64_t seed, const ExpertBudget& budget = {});

  // Every card of the hand with the side's expected final score after it, each card
  // searched as often as the others (so the numbers can be compared), best first.
  static std::vector<CardEstimate> Estimate(const SideView& view, std::uint64_t seed, const ExpertBudget& budget = {});

  // Exact play once nothing is hidden: the deck is empty and the unseen cards are the
  // other hand. False when the view is not such a position.
  static bool SolveEndgame(const SideView& view, EndgameSolution& out);

  static ExpertReason ReasonFor(const SideView& view, const std::string& cardId);
};

}  // namespace gameplay
