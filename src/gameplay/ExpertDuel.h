#pragma once
// Whole matches of the expert against the hard level on the match model, for the
// benchmark and its small version in the tests: seeded, the seats alternated (each deal
// is played twice, the expert in one seat and then in the other), the search timed move
// by move.
#include <cstdint>
#include <vector>

#include "gameplay/Expert.h"

namespace gameplay {

struct DuelOptions {
  int matches = 100;
  std::uint64_t seed = 1;
  ExpertBudget budget;
  // Matches run on this many threads; each move is searched on one.
  int threads = 1;
};

struct DuelResult {
  int matches = 0;
  int wins = 0;  // the expert's
  int losses = 0;
  int draws = 0;
  double winRate = 0, winLow = 0, winHigh = 0;  // with its 95% interval (Wilson)
  double margin = 0, marginLow = 0, marginHigh = 0;  // the expert's points less hard's, a match
  std::vector<double> thinkSeconds;  // every expert move's search, in the order of the matches
  int invalidMoves = 0;              // a chosen card the match refused
};

// `deck`: the match's cards as the deck is built.
DuelResult PlayDuel(const DuelOptions& options, const std::vector<CardFace>& deck, int cardsPerPlayer = 5);

// The q-quantile (0..1) of the values, by the nearest rank.
double Quantile(std::vector<double> values, double q);

}  // namespace gameplay
