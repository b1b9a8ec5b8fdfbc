/*
 * Starts the real program headless as a child process and judges it from outside, by its JSON
 * replies, its exit code and its error output. Tests of a running program send one command per
 * line and read one reply for each, then end it with quit or by closing its input. Tests of a bad
 * setup write a changed copy of the shipped assets into a temporary folder and expect the program
 * to stop by itself with a message naming the cause. Game time moves only by the advance command,
 * so whatever depends on the network needs real waiting as well.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "support/RecordingServer.h"

namespace {
std::string TempDir() {
  std::string t = std::string(::testing::TempDir()) + "/tq_e2e_XXXXXX";
  return ::mkdtemp(t.data());
}

// Text that is not JSON gives a discarded value instead of an exception, which the is_object
// checks in the tests then report.
nlohmann::json Json(const std::string& line) { return nlohmann::json::parse(line, nullptr, false); }

// The extra options go after the fixed ones, so a test can add --config or --debug without
// repeating the rest.
Child Drive(const std::string& dataDir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dataDir};
  args.insert(args.end(), extra.begin(), extra.end());
  return Child(args);
}
}  // namespace

TEST(Startup, DrivePassesThroughLaunchAndGameInitToTheMenuScene) {
  // The launch scene asks the backend for the current version: one that names this
  // build's version lets the program through.
  tests::RecordingServer backend;
  tests::ScriptedReply same;
  same.body = R"({"success":true,"message":"","data":{"androidVersion":"1.0.0"}})";
  // Every request gets this one reply, whatever its path, so the test does not depend on which
  // address the launch scene asks.
  backend.SetDefaultReply(same);
  const std::string dir = TempDir();
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/assets/GameLibrary.json");
  auto config = nlohmann::ordered_json::parse(in);
  // Only the address changes; the rest of the shipped configuration stays as it is. The port is
  // known only once the server runs, so the file has to be written here.
  config["localURL"] = "127.0.0.1:" + std::to_string(backend.Port()) + "/";
  std::ofstream(dir + "/GameLibrary.json") << config.dump();
  // The texts are looked up beside the configuration file, so a copied configuration needs its
  // localization folder next to it.
  std::filesystem::create_directory_symlink(std::string(TARQUELL_SOURCE_DIR) + "/assets/localization",
                                            dir + "/localization");
  Child c = Drive(dir + "/data", {"--config", dir + "/GameLibrary.json"});
  auto scene = Json(c.Ask(R"({"cmd":"scene"})"));
  ASSERT_TRUE(scene.is_object());
  EXPECT_TRUE(scene["ok"].get<bool>());
  EXPECT_NE(scene["scene"], "UI_Scene");  // start-up takes a few frames
  // Virtual time does not wait for the network: the version answer needs real time.
  for (int i = 0; i < 250 && scene["scene"] != "UI_Scene"; ++i) {
    auto adv = Json(c.Ask(R"({"cmd":"advance","seconds":0.1})"));
    EXPECT_TRUE(adv["ok"].get<bool>());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    scene = Json(c.Ask(R"({"cmd":"scene"})"));
  }
  EXPECT_EQ(scene["scene"], "UI_Scene");
  EXPECT_TRUE(Json(c.Ask(R"({"cmd":"quit"})"))["ok"].get<bool>());
  EXPECT_EQ(c.Wait(), 0);
}

TEST(Startup, BadCommandsAreErrorRepliesNotCrashes) {
  Child c = Drive(TempDir());
  // The lines run from text that is not JSON, through a wrong top-level type, an unknown command
  // and missing fields, to values of the wrong type or out of range. All go to the same child, so
  // one that ended or hung it would fail the lines after it.
  const char* bad[] = {
      "not json",
      "[1,2]",
      R"({"cmd":"fly"})",
      R"({"cmd":"advance"})",
      R"({"cmd":"advance","seconds":-1})",
      R"({"cmd":"advance","seconds":1e300})",
      R"({"cmd":"tap","path":"Nowhere/none"})",
      R"({"cmd":"tap"})",
      R"({"cmd":"type","path":"Nowhere/x","text":5})",
      R"({"cmd":"select","path":"","index":"x"})",
      R"({"cmd":"get","path":123})",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    auto r = Json(c.Ask(line));
    ASSERT_TRUE(r.is_object());
    EXPECT_FALSE(r["ok"].get<bool>());
    EXPECT_TRUE(r["error"].is_string());
  }
  // A good command must still work after all the bad ones.
  EXPECT_TRUE(Json(c.Ask(R"({"cmd":"scene"})"))["ok"].get<bool>());
  c.CloseInput();  // the end of the input ends the program too
  EXPECT_EQ(c.Wait(), 0);
}

TEST(Startup, BrokenConfigurationStopsTheProgramNamingTheProblem) {
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/assets/GameLibrary.json");
  auto lib = nlohmann::json::parse(in);
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> breakIt;
    const char* mentions;
  };
  // Each case breaks one value in a copy of the shipped configuration and names a text the error
  // output must contain. The hand of cards checks the number too: 1 << 30 is 1073741824, and it
  // must be printed as that. The last case uses the largest 32-bit signed value, which leaves no
  // room for adding any other points.
  const Case cases[] = {
      {"duplicate card id", [](nlohmann::json& j) { j["cards"][1]["cardId"] = j["cards"][0]["cardId"]; }, "dA"},
      {"odd deck", [](nlohmann::json& j) { j["totalCardsInDeck"] = 39; }, "totalCardsInDeck"},
      {"opponent slower than a turn", [](nlohmann::json& j) { j["maxTurnTimeForAI"] = 40; }, "maxTurnTimeForAI"},
      {"a hand of 2^30 cards", [](nlohmann::json& j) { j["cardsPerPlayer"] = 1 << 30; }, "cardsPerPlayer is 1073741824"},
      {"points that overflow a score", [](nlohmann::json& j) { j["cards"][0]["cardPoints"] = 2147483647; },
       "cardPoints of card 'dA'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that the error found is the one this case made.
    auto broken = lib;
    c.breakIt(broken);
    std::string dir = TempDir();
    std::string file = dir + "/GameLibrary.json";
    std::ofstream(file) << broken.dump();
    Child child({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dir, "--config", file});
    // No quit is sent: the program has to end on its own, and the error output is read after it
    // has.
    int code = child.Wait();
    EXPECT_NE(code, 0);
    EXPECT_NE(child.Stderr().find(c.mentions), std::string::npos);
  }
  Child missing({TARQUELL_BINARY, "--headless", "--config", "/nonexistent/GameLibrary.json"});
  EXPECT_NE(missing.Wait(), 0);
}

TEST(Startup, MissingSwahiliTextStopsTheProgram) {
  std::string dir = TempDir();
  const std::string assets = std::string(TARQUELL_SOURCE_DIR) + "/assets";
  std::ifstream sw(assets + "/localization/sw.json");
  auto swahili = nlohmann::ordered_json::parse(sw);
  // A single missing key is enough. The English file is copied whole, so the key named in the
  // error output can only come from the Swahili one.
  swahili.erase("quitGame");
  ::mkdir((dir + "/localization").c_str(), 0700);
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(dir + "/localization/sw.json") << swahili.dump();
  std::ifstream en(assets + "/localization/en.json");
  std::ofstream(dir + "/localization/en.json") << en.rdbuf();
  std::ifstream lib(assets + "/GameLibrary.json");
  std::ofstream(dir + "/GameLibrary.json") << lib.rdbuf();
  Child child({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dir, "--config", dir + "/GameLibrary.json"});
  EXPECT_NE(child.Wait(), 0);
  EXPECT_NE(child.Stderr().find("quitGame"), std::string::npos);
}

// Players run the shipped configuration with debugging off; --debug turns it on for one
// run: the developer panel shows only then.
TEST(Startup, DebugOptionTurnsOnTheDeveloperPanelThatPlayersNeverSee) {
  const struct {
    std::vector<std::string> extra;
    bool panel;
  } cases[] = {{{}, false}, {{"--debug"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.empty() ? "shipped configuration" : "--debug");
    Child child = Drive(TempDir(), c.extra);
    EXPECT_TRUE(Json(child.Ask(R"({"cmd":"advance","seconds":0.5})"))["ok"].get<bool>());
    auto panel = Json(child.Ask(R"({"cmd":"get","path":"DeveloperHelper"})"));
    // The panel has to be found in both runs; without --debug it exists but is inactive, so a
    // missing node is a failure here and not a hidden panel.
    ASSERT_TRUE(panel["ok"].get<bool>()) << panel.dump();
    EXPECT_EQ(panel["node"]["active"].get<bool>(), c.panel);
    EXPECT_TRUE(Json(child.Ask(R"({"cmd":"quit"})"))["ok"].get<bool>());
    EXPECT_EQ(child.Wait(), 0);
  }
}
