// Main-thread time of the deal's check at the end of an online match: the reveal's body
// read from its text, the commitment hashed and compared, the shuffle redone from the
// seeds and a whole match of observations (the deal, the bid, twenty tricks and their
// draws) replayed on it. The counter `of_1ms` is the median over a millisecond, the
// budget of one frame's slack that the check must stay well under.
//
//   build/release/bench/fair_deal_bench
#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "online/FairDeal.h"

namespace {
namespace fd = online::fairdeal;
using nlohmann::json;

std::vector<std::string> Catalogue() {
  std::vector<std::string> ids;
  for (char suit : std::string("dcsh"))
    for (const char* rank : {"A", "3", "K", "Q", "J", "7", "6", "5", "4", "2"}) ids.push_back(suit + std::string(rank));
  return ids;
}

struct Match {
  fd::Record record;
  std::string revealText;
};

// A whole match as seat 0 ("me") saw it, and the honest reveal's text.
Match WholeMatch(const std::vector<std::string>& catalogue) {
  const std::string serverSeed(64, '3'), mine(32, 'a'), theirs(32, 'b');
  const auto truth = *fd::Shuffle(serverSeed, "m1", {mine, theirs}, catalogue, 5);
  Match m;
  const std::string commitment = fd::Sha256Hex(*fd::FromHex(serverSeed));
  m.record.Paired("m1", commitment, mine);
  std::vector<std::string> hands[2];
  for (int i = 0; i < 10; ++i) hands[i % 2].push_back(truth.deck[static_cast<std::size_t>(i)]);
  std::deque<std::string> stock(truth.deck.begin() + 10, truth.deck.end());
  const char* ids[2] = {"me", "opp"};
  m.record.Dealt("m1", hands[0], "opp", ids[truth.firstSeat]);
  m.record.BidSettled("", "", std::string(1, "dcsh"[truth.noBidSuit]));
  while (!hands[0].empty()) {
    m.record.Played("opp", hands[1].front());
    hands[1].erase(hands[1].begin());
    m.record.Played("me", hands[0].front());
    hands[0].erase(hands[0].begin());
    m.record.TrickWon(true);
    if (stock.size() >= 2) {
      hands[0].push_back(stock[0]);
      hands[1].push_back(stock[1]);
      m.record.Drew(stock[0], "");
      stock.pop_front();
      stock.pop_front();
    }
  }
  json seeds = json::array({{{"userId", "me"}, {"clientSeed", mine}}, {{"userId", "opp"}, {"clientSeed", theirs}}});
  m.revealText = json{{"matchId", "m1"},        {"commitment", commitment}, {"serverSeed", serverSeed},
                      {"clientSeeds", seeds},   {"jointlySeeded", true},    {"seats", {"me", "opp"}},
                      {"deck", truth.deck},     {"hands", json::array()},   {"firstBidder", ids[truth.firstSeat]},
                      {"turnIndex", truth.turnIndex}}
                     .dump();
  return m;
}

void BM_CheckAtTheEnd(benchmark::State& state) {
  const auto catalogue = Catalogue();
  const Match match = WholeMatch(catalogue);
  std::vector<double> us;
  for (auto _ : state) {
    fd::Record record = match.record;  // a fresh record each time: a verdict is given once
    const auto start = std::chrono::steady_clock::now();
    const auto reveal = halvorn::socket::responses::MatchRevealResponse::FromText(match.revealText);
    const auto verdict = record.Reveal(reveal, catalogue, 5);
    const auto end = std::chrono::steady_clock::now();
    if (verdict.mark != fd::Mark::verified) state.SkipWithError("the honest match was not verified");
    benchmark::DoNotOptimize(verdict);
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2];
  state.counters["median_us"] = median;
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["of_1ms"] = median / 1000.0;
}
BENCHMARK(BM_CheckAtTheEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
