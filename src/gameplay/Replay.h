#pragma once
// A stored match played again: the events a history row kept, cut into the steps the
// match screen showed (the deal, each card, the bid, each trick, each draw) and applied to
// a match model one step at a time, so that the presenter shows a replay exactly as it
// showed the match. Moving back or jumping rebuilds the model from the start (a match is
// at most a few hundred events), so every position is the same whichever way it is
// reached.
//
// The row comes from a file anybody can edit: a step the model refuses changes nothing
// and the replay goes on with the next, never a crash.
#include <string>
#include <vector>

#include "gameplay/Match.h"
#include "gameplay/MatchHistory.h"

namespace gameplay {

class Replay {
 public:
  // `deck` is the match's deck as built (catalogue order, with the presenter's slots).
  Replay(const HistoryRow& row, std::vector<CardFace> deck, int cardsPerPlayer);

  int Steps() const { return static_cast<int>(steps_.size()); }
  // Steps applied so far.
  int Position() const { return position_; }
  bool AtEnd() const { return position_ >= Steps(); }

  // Starts the model over (nothing dealt).
  void Reset(Match& match);
  // Applies the next step to `match` and returns the events the model gave for it (empty
  // at the end or when the model refused the step). `match` must hold the earlier steps.
  MatchEvents Next(Match& match);
  // Rebuilds `match` as it stood after `count` steps, without events.
  void Seek(Match& match, int count);

  // Tricks decided in the whole match.
  int Tricks() const { return tricks_; }
  // The trick in play after `count` steps (1 up; the last one once it is decided).
  int TrickAt(int count) const;
  // The position at which trick `trick` (1 up) starts: its first card comes next.
  int StartOfTrick(int trick) const;
  // Cards left to draw after `count` steps (dealt and drawn backs counted too).
  int DeckCountAt(int count) const;
  // The events stored for step `i` (empty outside the steps).
  const MatchEvents& Recorded(int i) const;
  // Whether a step shows something on the table that the screen reports as shown; a step
  // that does not (the bid's acceptance, a turn) is done once applied.
  static bool Visible(const MatchEvents& events);

 private:
  struct Step {
    MatchEvents recorded;
    int trick = 0;      // trick in play while this step is shown
    int deckAfter = 0;  // cards left to draw after it
    bool asked = false; // a deal after which this device asked the bid question
  };
  const MatchEvents& Apply(const Step& step, Match& match);
  CardFace Face(const std::string& id) const;
  // A card the match holds as a back takes its face before it is played or drawn.
  void Uncover(Match& match, TurnHandler side, const std::string& id) const;

  std::vector<CardFace> deck_;
  int cardsPerPlayer_;
  std::vector<Step> steps_;
  int tricks_ = 0;
  int position_ = 0;
  MatchEvents out_;
};

}  // namespace gameplay
