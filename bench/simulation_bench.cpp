// Whole practice matches per second of CPU, three ways, in one run so that the ratios
// hold on a noisy machine:
//   - BareRulesLoop: the rules on plain vectors (deal, declined bid, the same choices of
//     card, DecideTrick, draws), no checks and no events: the floor of what a match costs;
//   - ModelMatches: the match model alone (`tarquell simulate --engine model`), every move
//     checked and reported as events; target at least half the bare loop's rate;
//   - PracticeMatches: the real scene, engine, tasks, tweens and turn clock on the manual
//     clock (`--engine full`); target at least 3,000 matches per CPU second.
// Figures and commands: bench/simulation.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "configuration/DebugMessage.h"
#include "engine/Random.h"
#include "gameplay/AIHandler.h"
#include "gameplay/GameScene.h"
#include "gameplay/Rules.h"

namespace {
using gameplay::CardFace;

std::vector<CardFace> Deck() {
  std::vector<CardFace> deck;
  const std::pair<const char*, int> ranks[] = {{"A", 11}, {"3", 10}, {"K", 4}, {"Q", 3}, {"J", 2},
                                               {"7", 0},  {"6", 0},  {"5", 0}, {"4", 0}, {"2", 0}};
  for (char suit : {'d', 'c', 's', 'h'}) {
    int value = 10;
    for (auto [rank, points] : ranks) {
      const std::string id = std::string(1, suit) + rank;
      deck.push_back({gameplay::SuiteOfId(id), points, value--, id});
    }
  }
  return deck;
}

CardFace Take(std::vector<CardFace>& from, std::size_t index) {
  CardFace c = std::move(from[index]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(index));
  return c;
}

std::size_t IndexOf(const std::vector<CardFace>& hand, const CardFace* c) { return static_cast<std::size_t>(c - hand.data()); }

void BM_BareRulesLoop(benchmark::State& state) {
  const auto level = static_cast<AIDifficultyLevel>(state.range(1));
  const std::vector<CardFace> full = Deck();
  engine::Random rng(7);
  std::int64_t played = 0;
  int checksum = 0;
  for (auto _ : state) {
    for (int match = 0; match < state.range(0); ++match) {
      std::vector<CardFace> deck = full, mine, theirs;
      for (int j = 0; j < 10; ++j)
        (j % 2 == 0 ? mine : theirs).push_back(Take(deck, static_cast<std::size_t>(rng.Range(0, static_cast<int>(deck.size())))));
      const auto trump = static_cast<CardSuite>(rng.Range(1, 5));
      TurnHandler leader = TurnHandler::myTurn;
      int myScore = 0, theirScore = 0;
      while (!mine.empty()) {
        CardFace m, o;
        if (leader == TurnHandler::myTurn) {
          m = Take(mine, IndexOf(mine, AIHandler::ChoosePlayerMove(mine, theirs, rng)));
          o = Take(theirs, IndexOf(theirs, AIHandler::ChooseAnswer(theirs, m, trump, false)));
        } else {
          o = Take(theirs, IndexOf(theirs, AIHandler::ChooseLead(level, theirs, mine, trump, rng)));
          m = Take(mine, IndexOf(mine, AIHandler::ChoosePlayerMove(mine, theirs, rng)));
        }
        leader = gameplay::DecideTrick(m, o, trump, leader);
        (leader == TurnHandler::myTurn ? myScore : theirScore) += m.points + o.points;
        for (auto* hand : {&mine, &theirs})
          if (!deck.empty()) hand->push_back(Take(deck, static_cast<std::size_t>(rng.Range(0, static_cast<int>(deck.size())))));
      }
      checksum += myScore - theirScore;
      ++played;
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["matches/s"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
}

void Simulated(benchmark::State& state, bool modelOnly) {
  DebugMessage::SetEnabled(false);
  gameplay::SimulationOptions options;
  options.matches = static_cast<int>(state.range(0));
  options.level = static_cast<AIDifficultyLevel>(state.range(1));
  options.modelOnly = modelOnly;
  std::int64_t played = 0;
  int violations = 0;
  for (auto _ : state) {
    options.seed = static_cast<std::uint64_t>(played + 7);
    auto result = gameplay::Simulate(options);
    played += result.matches;
    violations += result.invariantViolations;
  }
  state.SetItemsProcessed(played);
  state.counters["matches/s"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
  state.counters["violations"] = violations;
}

void BM_ModelMatches(benchmark::State& state) { Simulated(state, true); }
void BM_PracticeMatches(benchmark::State& state) { Simulated(state, false); }

BENCHMARK(BM_BareRulesLoop)
    ->ArgsProduct({{2000}, {0, 1, 2}})
    ->ArgNames({"matches", "level"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ModelMatches)
    ->ArgsProduct({{2000}, {0, 1, 2}})
    ->ArgNames({"matches", "level"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_PracticeMatches)
    ->ArgsProduct({{200}, {0, 1, 2}})
    ->ArgNames({"matches", "level"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
