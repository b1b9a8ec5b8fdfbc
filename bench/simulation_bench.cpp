// Whole practice matches per second of CPU: the real scene, engine, tasks, tweens and turn
// clock on the manual clock, the player answered by the automatic move. Target: at least
// 1,000 matches per second on one core.
#include <benchmark/benchmark.h>

#include "gameplay/GameScene.h"
#include "shell/DebugMessage.h"

namespace {

void BM_PracticeMatches(benchmark::State& state) {
  DebugMessage::SetEnabled(false);
  gameplay::SimulationOptions options;
  options.matches = static_cast<int>(state.range(0));
  options.level = static_cast<AIDifficultyLevel>(state.range(1));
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
BENCHMARK(BM_PracticeMatches)
    ->ArgsProduct({{200}, {0, 1, 2}})
    ->ArgNames({"matches", "level"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
