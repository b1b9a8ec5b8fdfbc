// Whole matches through the simulation: its invariants hold at every level and for both
// kinds of player, and a seed repeats its result.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "gameplay/GameScene.h"

namespace {

// Runs whole matches through gameplay::Simulate and checks the totals, the repeatability by seed
// and the command line around it. WithoutRate works on its own copy of a result and blanks the CPU
// rate, which changes from run to run, so that two results can be compared as JSON text.
std::string WithoutRate(gameplay::SimulationResult r) {
  r.matchesPerCpuSecond = 0;
  return gameplay::ToJson(r);
}

TEST(Simulation, EveryLevelAndPlayerKeepsTheInvariants) {
  // Two engines, three levels and two kinds of player make 12 runs of 15 matches.
  for (bool modelOnly : {false, true})
  for (auto level : {AIDifficultyLevel::easy, AIDifficultyLevel::medium, AIDifficultyLevel::hard})
    for (bool bot : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(level)) + (bot ? " bot" : " auto") + (modelOnly ? " model" : " full"));
      gameplay::SimulationOptions o;
      o.modelOnly = modelOnly;
      o.matches = 15;
      o.seed = 21;
      o.level = level;
      o.botPlayer = bot;
      auto r = gameplay::Simulate(o);
      EXPECT_EQ(r.matches, 15);
      // Each match must end in exactly one of the three outcomes.
      EXPECT_EQ(r.wins + r.losses + r.draws, 15);
      EXPECT_EQ(r.invariantViolations, 0) << (r.violations.empty() ? "" : r.violations.front());
      // Averages above zero rule out matches that are counted but never played.
      EXPECT_GT(r.averagePoints, 0);
      EXPECT_GT(r.averageTricks, 0);
    }
}

TEST(Simulation, SameSeedSameResultOtherSeedOtherGames) {
  for (bool modelOnly : {false, true}) {
    SCOPED_TRACE(modelOnly ? "model" : "full");
    gameplay::SimulationOptions o;
    o.modelOnly = modelOnly;
    o.matches = 30;
    o.seed = 7;
    const auto a = gameplay::Simulate(o);
    const auto b = gameplay::Simulate(o);
    EXPECT_EQ(WithoutRate(a), WithoutRate(b));
    // Only the seed changes, so any difference in the JSON comes from it.
    o.seed = 8;
    EXPECT_NE(WithoutRate(gameplay::Simulate(o)), WithoutRate(a));
  }
}

// The command line: one JSON object on standard output and exit status 0 without
// violations. Whatever the program logs goes to standard error and into the message.
TEST(Simulation, CommandPrintsOneJsonObject) {
  // The process id keeps test processes running side by side from sharing a log.
  const std::string log = ::testing::TempDir() + "/simulate_" + std::to_string(::getpid()) + ".log";
  const std::string cmd = std::string(TARQUELL_BINARY) + " simulate --matches 5 --seed 7 --level hard 2>'" + log + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr) << "cannot start " << cmd;
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  // pclose waits for the program to end, so the log is complete before it is read.
  const int status = pclose(p);
  std::ifstream in(log);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(log.c_str());
  EXPECT_EQ(status, 0) << out << err;
  // Position 0 means nothing was printed ahead of the object.
  EXPECT_EQ(out.find("{\"matches\":5,"), 0u) << out << err;
  // The closing brace in the pattern requires the count to be exactly 0 and the last field.
  EXPECT_NE(out.find("\"invariantViolations\":0}"), std::string::npos) << out << err;
  // An unknown value for an option must give a failing exit status rather than a run with
  // defaults.
  for (const char* bad : {" simulate --level impossible", " simulate --engine quantum"}) {
    const std::string command = std::string(TARQUELL_BINARY) + bad + " >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0) << bad;
  }
}

}  // namespace
