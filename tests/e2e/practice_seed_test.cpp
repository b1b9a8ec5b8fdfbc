// Practice matches of the program as a driven player sees them: each run deals its own
// hands unless --seed fixes them, and the log names the seed that replays a run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Process.h"

namespace {
std::string TempDir() {
  std::string t = std::string(::testing::TempDir()) + "/tq_seed_XXXXXX";
  return ::mkdtemp(t.data());
}

struct Dealt {
  std::string hands;  // both hands, by card id
  std::string log;
};

// Starts a practice match, lets the deal finish, and reads both hands by their card ids.
Dealt DealOnce(std::vector<std::string> extra = {}) {
  const std::string dir = TempDir();
  std::vector<std::string> args{TARQUELL_BINARY, "--headless", "--drive", "--practice", "--data-dir", dir};
  args.insert(args.end(), extra.begin(), extra.end());
  Child c(args);
  Dealt out;
  auto adv = nlohmann::json::parse(c.Ask(R"({"cmd":"advance","seconds":6})"), nullptr, false);
  EXPECT_TRUE(adv.is_object() && adv["ok"] == true);
  for (const char* path : {"World/MyHand", "World/OpponentHand"}) {
    auto r = nlohmann::json::parse(c.Ask(std::string(R"({"cmd":"get","path":")") + path + "\"}"), nullptr, false);
    EXPECT_TRUE(r.is_object() && r["ok"] == true) << path;
    if (!r.is_object() || !r["node"].is_object()) continue;
    EXPECT_EQ(r["node"]["children"].size(), 5u) << path;
    out.hands += r["node"]["children"].dump() + " ";
  }
  c.Ask(R"({"cmd":"quit"})");
  EXPECT_EQ(c.Wait(), 0);
  std::ifstream log(dir + "/tarquell.log");
  std::stringstream text;
  text << log.rdbuf();
  out.log = text.str();
  return out;
}

std::string SeedIn(const std::string& log) {
  const auto at = log.find("Seed::: ");
  if (at == std::string::npos) return {};
  const auto end = log.find_first_of("\r\n", at);
  return log.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
}

TEST(PracticeSeed, RunsWithoutASeedDealDifferentHandsAndLogTheirSeed) {
  const Dealt a = DealOnce();
  const Dealt b = DealOnce();
  EXPECT_NE(a.hands, b.hands);
  const std::string seed = SeedIn(a.log);
  ASSERT_FALSE(seed.empty()) << a.log;
  EXPECT_NE(seed, SeedIn(b.log));
  // The logged seed replays the first run's deal.
  EXPECT_EQ(DealOnce({"--seed", seed}).hands, a.hands);
}

TEST(PracticeSeed, TheSameSeedDealsTheSameHands) {
  const Dealt a = DealOnce({"--seed", "4242"});
  const Dealt b = DealOnce({"--seed", "4242"});
  EXPECT_EQ(a.hands, b.hands);
  EXPECT_EQ(SeedIn(a.log), "4242");
  EXPECT_NE(DealOnce({"--seed", "4243"}).hands, a.hands);
}

}  // namespace
