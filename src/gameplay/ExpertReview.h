#pragma once
// The review after a match: for each card the player played in a trick, the expected
// final points of that card and of the best card, each computed from what the player knew
// at that moment (the player's view then, searched by the expert), and the plays that cost
// the most.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/Expert.h"
#include "gameplay/Match.h"

namespace gameplay {

// One move of the player: the trick (from 1), what the player knew, the card played.
struct PlayerDecision {
  int trick = 0;
  SideView view;
  std::string played;
};

struct ReviewedPlay {
  int trick = 0;
  std::string played;
  std::string best;
  double playedPoints = 0;  // expected final score after the card played
  double bestPoints = 0;    // after the best card
  double Cost() const { return bestPoints - playedPoints; }
};

// Follows a match frame by frame and keeps the player's view at each of its trick moves
// together with the card it then played. Reads only what the player may know.
class DecisionRecorder {
 public:
  void Observe(const Match& match, const std::vector<CardFace>& deck);
  const std::vector<PlayerDecision>& Decisions() const { return decisions_; }
  void Clear();

 private:
  bool pending_ = false;
  PlayerDecision current_;
  std::size_t tricksAtCapture_ = 0;
  std::vector<PlayerDecision> decisions_;
};

// The one play, searched from its view (exact once nothing is hidden).
ReviewedPlay ReviewPlay(const PlayerDecision& decision, std::uint64_t seed, const ExpertBudget& budget);

// The plays that cost points, costliest first: at least `minimum` points, and more than
// twice the estimates' own error, so noise is not reported as a mistake.
std::vector<ReviewedPlay> CostlyPlays(const std::vector<ReviewedPlay>& plays, double minimum = 2);

// What a match's history row keeps of its review: {"plays": [{"trick", "played", "best",
// "playedPoints", "bestPoints"}...]}, the costly plays in the order given.
nlohmann::json ReviewToJson(const std::vector<ReviewedPlay>& plays);
// The plays of a stored review; one that does not read (a trick outside 1-20, an id that
// is no card of the deck, points that are not finite) is left out.
std::vector<ReviewedPlay> ReviewFromJson(const nlohmann::json& review);

}  // namespace gameplay
