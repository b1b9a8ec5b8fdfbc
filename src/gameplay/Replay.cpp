/*
 * Cuts a flat list of recorded match events into steps and plays them back onto a match model. The
 * constructor does the grouping once; afterwards position_ is what moves. Next applies one step
 * through Apply and hands back what the model reported, while Seek resets the model and applies
 * the leading steps again, dropping their events. Apply picks its action from a step's first
 * event, so the grouping rules and that switch have to be changed together.
 */
#include "gameplay/Replay.h"

#include <algorithm>

#include "engine/Random.h"

namespace gameplay {
namespace {
using K = MatchEventKind;

bool Has(const MatchEvents& events, K kind) {
  return std::any_of(events.begin(), events.end(), [kind](const MatchEvent& e) { return e.kind == kind; });
}

// TurnHandler::none as `side` matches either side. The pointer leads into the caller's list and
// holds no longer than that list.
const MatchEvent* Find(const MatchEvents& events, K kind, TurnHandler side = TurnHandler::none) {
  for (const auto& e : events)
    if (e.kind == kind && (side == TurnHandler::none || e.side == side)) return &e;
  return nullptr;
}

bool HoldsBacks(const Match& m) {
  for (TurnHandler side : {TurnHandler::myTurn, TurnHandler::opponentTurn})
    for (const auto& c : m.Hand(side))
      if (!c.Known()) return true;
  return false;
}
}  // namespace

Replay::Replay(const HistoryRow& row, std::vector<CardFace> deck, int cardsPerPlayer)
    : deck_(std::move(deck)), cardsPerPlayer_(cardsPerPlayer) {
  // The steps as the screen showed them: each card, trick and bid settlement on its own,
  // the cards of one deal or one draw together; a turn belongs to the step before it.
  int trick = 1;
  int left = static_cast<int>(deck_.size());
  for (const MatchEvent& e : row.moves) {
    // Grouping looks at the step's first event, not its latest, so a turn that joined a deal
    // doesn't cut the deal in two.
    const K first = steps_.empty() ? K::turn : steps_.back().recorded.front().kind;
    bool joins = false;
    switch (e.kind) {
      case K::dealt: joins = !steps_.empty() && first == K::dealt; break;
      case K::drawn: joins = !steps_.empty() && first == K::drawn; break;
      case K::turn: joins = !steps_.empty(); break;
      case K::dominantSet:
      case K::bidExchanged: joins = !steps_.empty() && first == K::bidRevealed; break;
      case K::over: joins = !steps_.empty() && first == K::trickDecided; break;
      default: break;
    }
    if (!joins) {
      // An acceptance straight after the deal: the question was the device's own.
      if (e.kind == K::bidAccepted && !steps_.empty() && first == K::dealt) steps_.back().asked = true;
      // The trick number is stored before a trickDecided event raises it, so the step that decides
      // trick 3 still carries 3.
      steps_.push_back({{}, trick, left});
    }
    Step& step = steps_.back();
    step.recorded.push_back(e);
    // From a deck of 40, ten dealt events in one step leave deckAfter at 30. The floor of 0 covers
    // rows that list more cards than the deck has.
    if (e.kind == K::dealt || e.kind == K::drawn) left = std::max(0, left - 1);
    step.deckAfter = left;
    if (e.kind == K::trickDecided) {
      ++tricks_;
      ++trick;
    }
  }
}

CardFace Replay::Face(const std::string& id) const {
  for (const auto& c : deck_)
    if (c.id == id) return c;
  return {};  // no such card in this deck: a back
}

void Replay::Reset(Match& match) {
  match = Match(cardsPerPlayer_);
  match.SetDeck(deck_);
  position_ = 0;
}

// Swaps the first back in the hand for the named card and takes that card out of the deck, so it
// isn't in two places. Nothing changes when the id isn't in deck_, the hand already shows the
// card, or no back is left.
void Replay::Uncover(Match& match, TurnHandler side, const std::string& id) const {
  const auto& hand = match.Hand(side);
  const CardFace face = Face(id);
  if (!face.Known() || std::any_of(hand.begin(), hand.end(), [&](const CardFace& c) { return c.id == id; })) return;
  MatchSnapshot s = match.Snapshot();
  auto& held = side == TurnHandler::myTurn ? s.myHand : s.opponentHand;
  auto back = std::find_if(held.begin(), held.end(), [](const CardFace& c) { return !c.Known(); });
  if (back == held.end()) return;
  *back = face;
  s.deck.erase(std::remove_if(s.deck.begin(), s.deck.end(), [&](const CardFace& c) { return c.id == id; }), s.deck.end());
  match.Restore(s);
}

// The returned reference is to out_, which the next call clears; Next hands out a copy. One step
// can take several model calls, and `take` strings their events together in order.
const MatchEvents& Replay::Apply(const Step& step, Match& match) {
  out_.clear();
  auto take = [this](const MatchEvents& events) { out_.insert(out_.end(), events.begin(), events.end()); };
  // With backs in a hand the model's deck is every card whose place is unknown (as the
  // online mirror keeps it), so a card named later is always found there.
  if (HoldsBacks(match)) {
    // With 40 cards, five known in one hand, five backs in the other and nothing played yet, the
    // deck is refilled with 35 cards, those behind the backs among them.
    MatchSnapshot s = match.Snapshot();
    std::vector<std::string> placed;
    for (const auto* list : {&s.myHand, &s.opponentHand})
      for (const auto& c : *list)
        if (c.Known()) placed.push_back(c.id);
    for (const auto& p : s.table) placed.push_back(p.card.id);
    for (const auto& t : match.Tricks()) {
      placed.push_back(t.myCardId);
      placed.push_back(t.opponentCardId);
    }
    s.deck.clear();
    for (const auto& c : deck_)
      if (std::find(placed.begin(), placed.end(), c.id) == placed.end()) s.deck.push_back(c);
    match.Restore(s);
  }

  const MatchEvents& r = step.recorded;
  const MatchEvent& head = r.front();
  switch (head.kind) {
    case K::dealt: {
      std::vector<CardFace> mine, theirs;
      for (const auto& e : r)
        if (e.kind == K::dealt) (e.side == TurnHandler::myTurn ? mine : theirs).push_back(Face(e.card.id));
      const MatchEvents& dealtNow = match.DealFrom(mine, theirs, true);
      // No events means the deal didn't go through; the phase is then left alone instead of being
      // forced to bidQuestion.
      const bool dealtAny = !dealtNow.empty();
      take(dealtNow);
      // The bid question was asked on this device (practice): the model waits for the
      // answer the match heard, so the replay gives the same acceptance the match did.
      if (step.asked && dealtAny) {
        MatchSnapshot s = match.Snapshot();
        s.phase = MatchPhase::bidQuestion;
        s.awaiting = TurnHandler::none;
        match.Restore(s);
      }
      break;
    }
    case K::bidAccepted: {
      engine::Random unused(0);  // accepting draws nothing
      take(match.AnswerBid(true, unused));
      break;
    }
    case K::played:
      // Order matters: the side first gets the turn if the model awaits another, then a back
      // becomes the named card, and then that card can be played from the hand.
      if (match.Awaiting() != head.side) take(match.ApplyTurn(head.side));
      Uncover(match, head.side, head.card.id);
      take(match.Play(head.side, head.card.id));
      break;
    case K::bidRevealed: {
      const MatchEvent* settled = Find(r, K::bidExchanged);
      const BidOutcome outcome = settled ? settled->bid : BidOutcome::nobodyTakes;
      const TurnHandler winner = outcome == BidOutcome::playerTakes     ? TurnHandler::myTurn
                                 : outcome == BidOutcome::opponentTakes ? TurnHandler::opponentTurn
                                                                        : TurnHandler::none;
      take(match.ApplyBidResult(winner, head.card.id));
      break;
    }
    case K::dominantSet: take(match.ApplyDominant(head.suite)); break;
    case K::trickDecided:
      // The model is given the new total, not the trick's own points: a score of 14 and a trick
      // worth 11 make 25.
      if (head.winner != TurnHandler::none) take(match.ApplyTrickResult(head.winner, match.Score(head.winner) + head.points));
      if (const MatchEvent* end = Find(r, K::over); end && match.Phase() != MatchPhase::over) take(match.End(end->result));
      break;
    case K::drawn: {
      const MatchEvent* mine = Find(r, K::drawn, TurnHandler::myTurn);
      const MatchEvent* theirs = Find(r, K::drawn, TurnHandler::opponentTurn);
      if (theirs) Uncover(match, TurnHandler::opponentTurn, theirs->card.id);
      take(match.ApplyDraw(mine ? mine->card.id : std::string(), theirs ? theirs->card.id : std::string(),
                           theirs && !theirs->card.Known()));
      break;
    }
    case K::over: take(match.End(head.result)); break;
    default: break;
  }
  // Turns follow the step's main event; a step that begins with a turn is also carried out here,
  // as the switch does nothing for it.
  for (const auto& e : r)
    if (e.kind == K::turn) take(match.ApplyTurn(e.side));
  return out_;
}

MatchEvents Replay::Next(Match& match) {
  if (AtEnd()) return {};
  const MatchEvents& events = Apply(steps_[static_cast<std::size_t>(position_)], match);
  // The position moves on even when the model gave no events, so a refused step can't hold the
  // replay in place.
  ++position_;
  return events;
}

void Replay::Seek(Match& match, int count) {
  count = std::clamp(count, 0, Steps());
  Reset(match);
  for (int i = 0; i < count; ++i) Apply(steps_[static_cast<std::size_t>(i)], match);
  position_ = count;
}

// Right after the step that decides trick 3 the answer is 4, unless the match had just three
// tricks, where it stays 3.
int Replay::TrickAt(int count) const {
  count = std::clamp(count, 0, Steps());
  int decided = 0;
  if (count > 0) {
    const Step& last = steps_[static_cast<std::size_t>(count - 1)];
    decided = last.trick - 1 + (Has(last.recorded, K::trickDecided) ? 1 : 0);
  }
  return std::min(std::max(tricks_, 1), decided + 1);
}

int Replay::StartOfTrick(int trick) const {
  trick = std::clamp(trick, 1, std::max(1, tricks_));
  // The first card of the trick that is not a bid card: the bid settles before trick 1.
  bool settled = trick > 1;
  // The index found also serves as a step count: with a deal, an acceptance, two bid cards and the
  // settlement at 0 to 4, trick 1 starts at 5, and Seek(5) leaves its first card as the next step.
  for (int i = 0; i < Steps(); ++i) {
    const Step& s = steps_[static_cast<std::size_t>(i)];
    if (Has(s.recorded, K::dominantSet)) settled = true;
    if (s.trick == trick && settled && s.recorded.front().kind == K::played) return i;
  }
  return 0;
}

int Replay::DeckCountAt(int count) const {
  count = std::clamp(count, 0, Steps());
  return count == 0 ? static_cast<int>(deck_.size()) : steps_[static_cast<std::size_t>(count - 1)].deckAfter;
}

const MatchEvents& Replay::Recorded(int i) const {
  static const MatchEvents none;
  return i >= 0 && i < Steps() ? steps_[static_cast<std::size_t>(i)].recorded : none;
}

bool Replay::Visible(const MatchEvents& events) {
  return std::any_of(events.begin(), events.end(), [](const MatchEvent& e) {
    return e.kind == K::dealt || e.kind == K::played || e.kind == K::bidExchanged || e.kind == K::trickDecided ||
           e.kind == K::drawn;
  });
}

}  // namespace gameplay
