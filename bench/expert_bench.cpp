// The expert against the hard level: win rate and point margin over seeded matches with
// their 95% intervals, and the search's think time per move against the limits (median
// 30 ms, 99th percentile 150 ms) measured in the same run. Every deal is played twice,
// the expert in one seat and then in the other; each move is searched on one thread,
// and the matches are shared among `threads`.
// Not a timed test: run it by hand,
// `build/release/bench/expert_bench [matches [threads [seed [iterations [seconds]]]]]`
// (10000 4 1 6000 0.030 by default: the shipped budget). Figures: bench/expert.md.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "gameplay/ExpertDuel.h"
#include "gameplay/Rules.h"

int main(int argc, char** argv) {
  gameplay::DuelOptions o;
  o.matches = argc > 1 ? std::atoi(argv[1]) : 10000;
  o.threads = argc > 2 ? std::atoi(argv[2]) : 4;
  o.seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  if (argc > 4) o.budget.iterations = std::atoi(argv[4]);
  if (argc > 5) o.budget.seconds = std::atof(argv[5]);

  engine::SetAssetRoot(std::string(TARQUELL_SOURCE_DIR) + "/assets");
  auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
  if (!load.ok()) {
    std::fprintf(stderr, "the configuration cannot be used\n");
    return 1;
  }
  const auto& catalogue = load.library->GetCardData();
  std::vector<gameplay::CardFace> deck;
  for (int i = 0; i < load.library->totalCardsInDeck && i < static_cast<int>(catalogue.size()); ++i) {
    const auto& d = catalogue[static_cast<std::size_t>(i)];
    deck.push_back({gameplay::SuiteOfId(d.cardId), d.cardPoints, d.cardvalue, d.cardId});
  }

  const auto r = gameplay::PlayDuel(o, deck, load.library->cardsPerPlayer);
  const double median = gameplay::Quantile(r.thinkSeconds, 0.5) * 1000;
  const double p99 = gameplay::Quantile(r.thinkSeconds, 0.99) * 1000;
  const double worst = gameplay::Quantile(r.thinkSeconds, 1.0) * 1000;
  std::printf("matches %d (seed %llu, budget %d iterations / %.0f ms, %d threads)\n", r.matches,
              static_cast<unsigned long long>(o.seed), o.budget.iterations, o.budget.seconds * 1000, o.threads);
  std::printf("expert wins %d, losses %d, draws %d, refused moves %d\n", r.wins, r.losses, r.draws, r.invalidMoves);
  std::printf("win rate %.3f  [%.3f, %.3f]   target >= 0.650  ratio %.2f\n", r.winRate, r.winLow, r.winHigh,
              r.winRate / 0.65);
  std::printf("margin %+.2f points a match  [%+.2f, %+.2f]   target >= +8  ratio %.2f\n", r.margin, r.marginLow,
              r.marginHigh, r.margin / 8);
  std::printf("think time per move over %zu moves: median %.2f ms (limit 30, ratio %.2f), p99 %.2f ms (limit 150, "
              "ratio %.2f), longest %.2f ms\n",
              r.thinkSeconds.size(), median, median / 30, p99, p99 / 150, worst);
  return r.invalidMoves == 0 ? 0 : 1;
}
