#include "gameplay/AIHandler.h"

#include <algorithm>

#include "engine/Random.h"
#include "gameplay/GameManager.h"

namespace {
using Hand = std::vector<Card*>;

// Highest points first; the order among equal points is not part of the rules.
Hand SortedByPoints(Hand cards) {
  std::sort(cards.begin(), cards.end(), [](const Card* a, const Card* b) { return a->cardPoints > b->cardPoints; });
  return cards;
}

Card* Highest(const Hand& sorted) { return sorted.empty() ? nullptr : sorted.front(); }
Card* Lowest(const Hand& sorted) { return sorted.empty() ? nullptr : sorted.back(); }

Hand OfSuit(const Hand& cards, CardSuite suite) {
  Hand out;
  for (Card* c : cards)
    if (c->cardSuite == suite) out.push_back(c);
  return out;
}

bool HoldsSuit(const Hand& cards, CardSuite suite) {
  return std::any_of(cards.begin(), cards.end(), [&](const Card* c) { return c->cardSuite == suite; });
}

// For each card of `by`, every card of `from` of its suit, so a suit counts once per card
// of `by` that has it.
Hand MatchingSuits(const Hand& by, const Hand& from) {
  Hand out;
  for (Card* b : by)
    for (Card* f : from)
      if (f->cardSuite == b->cardSuite) out.push_back(f);
  return out;
}

Card* RandomOf(const Hand& cards) {
  if (cards.empty()) return nullptr;
  return cards[static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(cards.size())))];
}

Card* LowestDominantOrLowest(const Hand& sorted, CardSuite dominant) {
  Hand dominantCards = OfSuit(sorted, dominant);
  if (!dominantCards.empty()) return Lowest(dominantCards);
  return Lowest(sorted);
}

const Hand& PlayerHand() {
  static const Hand empty;
  return GameManager::instance ? GameManager::instance->playerCards : empty;
}
CardSuite Dominant() { return GameManager::instance ? GameManager::instance->dominantSuite : CardSuite::none; }
}  // namespace

AIHandler::~AIHandler() {
  if (instance == this) instance = nullptr;
}

void AIHandler::OnDestroy() {
  if (instance == this) instance = nullptr;
}

Card* AIHandler::ChooseLead(AIDifficultyLevel level, const Hand& aiHand, const Hand& playerHand, CardSuite dominant) {
  if (aiHand.empty()) return nullptr;
  switch (level) {
    case AIDifficultyLevel::easy:
      return RandomOf(aiHand);
    case AIDifficultyLevel::medium: {
      Hand a = SortedByPoints(aiHand);
      Hand s = MatchingSuits(playerHand, aiHand);
      if (s.empty()) return Lowest(a);
      return RandomOf(SortedByPoints(std::move(s)));
    }
    case AIDifficultyLevel::hard:
    default: {
      Hand a = SortedByPoints(aiHand);
      Hand p = SortedByPoints(playerHand);
      Hand t = OfSuit(a, dominant);
      Hand u = OfSuit(p, dominant);
      if (t.empty() && u.empty()) {
        Card* myBest = Highest(a);
        Card* theirBest = Highest(p);
        if (theirBest && myBest->cardSuite == theirBest->cardSuite) return *myBest > *theirBest ? myBest : Lowest(a);
        for (Card* c : aiHand)
          if (!HoldsSuit(playerHand, c->cardSuite)) return c;
        return myBest;
      }
      if (t.empty()) return Lowest(a);
      if (u.empty()) return Highest(t);
      return *Highest(t) > *Highest(u) ? Highest(t) : Lowest(a);
    }
  }
}

Card* AIHandler::ChooseAnswer(const Hand& aiHand, const Card& played, CardSuite dominant, bool inBid) {
  if (aiHand.empty()) return nullptr;
  Hand a = SortedByPoints(aiHand);
  if (inBid) {
    for (auto it = a.rbegin(); it != a.rend(); ++it)
      if ((*it)->cardSuite != played.cardSuite) return *it;
    // Every card has the bid card's suit: the rule finds nothing, and the bid still needs
    // an answer, so the cheapest card goes.
    return Lowest(a);
  }
  Hand f = OfSuit(a, played.cardSuite);
  if (f.empty()) return LowestDominantOrLowest(a, dominant);
  if (played.cardSuite == dominant) return *Highest(f) > played ? Highest(f) : Lowest(a);
  if (*Highest(f) > played) return Highest(f);
  return LowestDominantOrLowest(a, dominant);
}

Card* AIHandler::ChoosePlayerMove(const Hand& playerHand, const Hand& aiHand) {
  if (playerHand.empty()) return nullptr;
  Hand p = SortedByPoints(playerHand);
  Hand s = MatchingSuits(aiHand, playerHand);
  if (s.empty()) return Lowest(p);
  return RandomOf(SortedByPoints(std::move(s)));
}

void AIHandler::PlayAICard() {
  Card* chosen = ChooseLead(aIDifficulty, aICards, PlayerHand(), Dominant());
  if (chosen && GameManager::instance) GameManager::instance->PlayCard(chosen, TurnHandler::opponentTurn, true);
}

void AIHandler::PlayAgainstPlayerCard(Card* cardPlayedByPlayer) {
  auto* gm = GameManager::instance;
  if (!gm) return;
  Card* chosen = cardPlayedByPlayer ? ChooseAnswer(aICards, *cardPlayedByPlayer, gm->dominantSuite, gm->isBid)
                                    : ChooseLead(aIDifficulty, aICards, gm->playerCards, gm->dominantSuite);
  if (chosen) gm->PlayCard(chosen, TurnHandler::opponentTurn, true);
}

void AIHandler::PlayPlayerCard() {
  auto* gm = GameManager::instance;
  if (!gm) return;
  Card* chosen = ChoosePlayerMove(gm->playerCards, aICards);
  if (chosen) gm->PlayCard(chosen, TurnHandler::myTurn, true);
}
