// A practice match against the expert as a driven player sees it: hints on the player's
// turn (the card lifted with its reason, three a match), and after the result the review
// of the plays that cost the player points.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Process.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

std::string TempDir(const char* name) {
  std::string t = std::string(::testing::TempDir()) + "/" + name + "_XXXXXX";
  return ::mkdtemp(t.data());
}

// The shipped configuration with the expert as the practice opponent.
std::string ExpertConfig() {
  const fs::path assets = fs::path(TARQUELL_SOURCE_DIR) / "assets";
  const fs::path dir = TempDir("tq_expert_config");
  std::ifstream in(assets / "GameLibrary.json");
  json config = json::parse(in);
  config["aiDifficultyLevel"] = 3;
  std::ofstream(dir / "GameLibrary.json") << config.dump();
  fs::create_directory_symlink(assets / "localization", dir / "localization");
  return (dir / "GameLibrary.json").string();
}

// The card as the screen names it: rank, then the suit's sign.
std::string Shown(const std::string& id) {
  static const std::map<char, std::string> signs = {
      {'d', "\u2666"}, {'c', "\u2663"}, {'s', "\u2660"}, {'h', "\u2665"}};
  return id.substr(1) + signs.at(id[0]);
}

json Ask(Child& c, const json& command) {
  auto r = json::parse(c.Ask(command.dump()), nullptr, false);
  return r.is_object() ? r : json::object();
}

TEST(ExpertPractice, HintsDuringThePlayersTurnsAndAReviewOfTheCostlyPlays) {
  Child c({TARQUELL_BINARY, "--headless", "--drive", "--practice", "--seed", "7", "--data-dir",
           TempDir("tq_expert_data"), "--config", ExpertConfig()});
  ASSERT_EQ(Ask(c, {{"cmd", "advance"}, {"seconds", 6}})["ok"], true);
  ASSERT_EQ(Ask(c, {{"cmd", "tap"}, {"path", "GamePlay/secondaryButton"}})["ok"], true);
  Ask(c, {{"cmd", "advance"}, {"seconds", 0.5}});

  std::map<int, std::string> myCards;  // trick number: the card the player played in it
  int hints = 0;
  bool over = false;
  for (int step = 0; step < 2000 && !over; ++step) {
    const json hand = Ask(c, {{"cmd", "hand"}});
    over = Ask(c, {{"cmd", "get"}, {"path", "GamePlay/resultPanel"}})["node"].value("active", false);
    const bool myMove = hand.value("myTurn", false) && hand["cards"].is_array() && !hand["cards"].empty() &&
                        hand["cards"][0].value("playable", false);
    if (!myMove) {
      Ask(c, {{"cmd", "advance"}, {"seconds", 0.25}});
      continue;
    }
    const json tapped = Ask(c, {{"cmd", "tap"}, {"path", "GamePlay/hint"}});
    if (hints < 3) {
      SCOPED_TRACE(hints);
      ASSERT_EQ(tapped["ok"], true) << tapped.dump();
      ++hints;
      EXPECT_EQ(Ask(c, {{"cmd", "get"}, {"path", "GamePlay/hintBanner"}})["node"]["active"], true);
      const std::string text = Ask(c, {{"cmd", "get"}, {"path", "GamePlay/hintText"}})["node"].value("text", "");
      // "A♥: takes 11 points": a card of the hand, and why.
      bool named = false;
      for (const auto& card : hand["cards"]) named = named || text.rfind(Shown(card.value("id", "")) + ": ", 0) == 0;
      EXPECT_TRUE(named) << text << " " << hand.dump();
      EXPECT_EQ(Ask(c, {{"cmd", "get"}, {"path", "GamePlay/hint"}})["node"].value("text", ""),
                "Hint " + std::to_string(3 - hints));
    } else {
      EXPECT_NE(tapped["ok"], true) << "a fourth hint in one match";
    }
    // A habit that costs points: always the card worth the most.
    json best;
    for (const auto& card : hand["cards"])
      if (best.is_null() || card.value("points", 0) > best.value("points", 0)) best = card;
    const std::string id = best.value("id", "");
    ASSERT_EQ(Ask(c, {{"cmd", "tap"}, {"path", "World/MyHand/" + id + "/CardSprite"}})["ok"], true);
    myCards[static_cast<int>(myCards.size()) + 1] = id;
    Ask(c, {{"cmd", "advance"}, {"seconds", 0.25}});
  }
  ASSERT_TRUE(over);
  EXPECT_EQ(hints, 3);
  EXPECT_EQ(myCards.size(), 20u);

  // The review is searched a play a frame once the match is over; its button then shows.
  Ask(c, {{"cmd", "advance"}, {"seconds", 2}});
  ASSERT_EQ(Ask(c, {{"cmd", "get"}, {"path", "GamePlay/review"}})["node"]["active"], true);
  ASSERT_EQ(Ask(c, {{"cmd", "tap"}, {"path", "GamePlay/review"}})["ok"], true);
  EXPECT_EQ(Ask(c, {{"cmd", "get"}, {"path", "GamePlay/reviewPanel"}})["node"]["active"], true);
  const std::string title = Ask(c, {{"cmd", "get"}, {"path", "GamePlay/reviewText"}})["node"].value("text", "");
  EXPECT_EQ(title, "Your costliest plays");
  // Each costly play is a line of its own that opens the replay at its trick.
  const std::regex line("Trick (\\d+): you played (\\S+); (\\S+) kept (\\d+) points more on average\\.");
  std::vector<int> tricks;
  for (int i = 0; i < 5; ++i) {
    const json node = Ask(c, {{"cmd", "get"}, {"path", "GamePlay/reviewLine" + std::to_string(i)}})["node"];
    if (!node.value("active", false)) continue;
    const std::string text = node.value("text", "");
    std::smatch m;
    SCOPED_TRACE(text);
    ASSERT_TRUE(std::regex_match(text, m, line));
    const int trick = std::stoi(m[1]);
    ASSERT_TRUE(myCards.count(trick));
    EXPECT_EQ(m[2].str(), Shown(myCards[trick]));
    EXPECT_NE(m[2].str(), m[3].str());
    EXPECT_GE(std::stoi(m[4]), 2);
    tricks.push_back(trick);
  }
  ASSERT_GE(tricks.size(), 1u);
  ASSERT_EQ(Ask(c, {{"cmd", "tap"}, {"path", "GamePlay/closeReview"}})["ok"], true);
  EXPECT_EQ(Ask(c, {{"cmd", "get"}, {"path", "GamePlay/reviewPanel"}})["node"]["active"], false);

  // The costliest play, again: its line opens the replay paused at that trick, the card
  // the player played there still in the hand.
  ASSERT_EQ(Ask(c, {{"cmd", "tap"}, {"path", "GamePlay/review"}})["ok"], true);
  ASSERT_EQ(Ask(c, {{"cmd", "tap"}, {"path", "GamePlay/reviewLine0"}})["ok"], true);
  json replay = json::object();
  for (int i = 0; i < 40 && !replay.value("ok", false); ++i) {
    Ask(c, {{"cmd", "advance"}, {"seconds", 0.25}});
    replay = Ask(c, {{"cmd", "replay"}});
  }
  ASSERT_EQ(replay["ok"], true) << replay.dump();
  EXPECT_EQ(replay["trick"], tricks.front());
  EXPECT_EQ(replay["playing"], false);
  EXPECT_EQ(replay["decided"].size(), static_cast<std::size_t>(tricks.front() - 1));
  bool held = false;
  for (const auto& id : replay["myHand"]) held = held || id == myCards[tricks.front()];
  EXPECT_TRUE(held) << replay.dump();
  Ask(c, {{"cmd", "quit"}});
  EXPECT_EQ(c.Wait(), 0);
}

}  // namespace
