// The history of finished matches as a player meets it: a match played to its result is
// kept on the device, listed on the History screen reached from Home (newest first) and
// still there after the program starts again; choosing a row opens its replay, which plays
// the same tricks as the match did, online with both hands face up once the deal was
// revealed and checked, and shows the deal's mark.
#include <gtest/gtest.h>

#include <string>

#include "StandIn.h"

namespace {

// From Home to the History screen with a tap, as a player; the rows the screen shows.
nlohmann::json OpenHistory(DriveClient& c) {
  if (!c.Tap("Home/history") || !c.WaitForScreen("History")) return nlohmann::json::array();
  auto shown = c.Ask({{"cmd", "historyOpen"}});
  EXPECT_TRUE(shown.value("ok", false)) << shown.dump();
  return shown.value("shown", nlohmann::json::array());
}

// Plays the replay of History's row `index` to its end at 4x. Returns the last state and,
// in `midway`, the state once eight tricks were decided.
nlohmann::json ReplayToTheEnd(DriveClient& c, int index, nlohmann::json* midway) {
  auto picked = c.Ask({{"cmd", "historyPick"}, {"index", index}});
  EXPECT_TRUE(picked.value("ok", false)) << picked.dump();
  nlohmann::json state;
  if (!c.WaitFor([&] { return (state = c.Ask({{"cmd", "replay"}})).value("ok", false); }, 20, 0.25)) return state;
  EXPECT_TRUE(c.Ok({{"cmd", "replayControl"}, {"action", "speed"}, {"speed", 4}}));
  EXPECT_TRUE(state.value("playing", false)) << "a replay from the start plays by itself";
  c.WaitFor(
      [&] {
        state = c.Ask({{"cmd", "replay"}});
        if (midway && midway->is_null() && state["decided"].size() >= 8 && !state.value("busy", true)) *midway = state;
        return state.value("atEnd", false) && !state.value("busy", true);
      },
      120, 0.25);
  return state;
}

TEST(History, AfterAnOnlineMatchEachPlayerReplaysItFromHistoryWithBothHandsAndTheLiveTricks) {
  StandIn server(QuickMatch());
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server, FreshDir());
  ASSERT_TRUE(a.SignIn("amani@tarquell.local"));
  ASSERT_TRUE(b.SignIn("baraka@tarquell.local"));
  EXPECT_TRUE(OpenHistory(a).empty()) << "nothing played yet";
  EXPECT_TRUE(a.Active("History/noHistory"));
  a.Tap("History/back");
  ASSERT_TRUE(a.WaitForScreen("Home"));
  ASSERT_TRUE(MeetInARandomMatch(a, b));
  ASSERT_TRUE(PlayToResult({&a, &b})) << a.Stderr().substr(0, 2000);

  struct Live {
    DriveClient* c;
    nlohmann::json hand;
    std::string opponent;
  } players[] = {{&a, {}, "Baraka"}, {&b, {}, "Amani"}};  // the stand-in's seeded names
  for (auto& p : players) {
    p.hand = p.c->Hand();
    ASSERT_EQ(p.hand["decided"].size(), 20u) << p.hand.dump();
    // The reveal came and was checked: the history row keeps it.
    ASSERT_TRUE(p.c->WaitFor([&] { return !p.c->Text("GamePlay/dealMark").empty(); }, 15));
    EXPECT_EQ(p.c->Text("GamePlay/dealMark"), "Deal verified");
  }
  for (auto& p : players) ASSERT_TRUE(p.c->LeaveToHome());

  for (auto& p : players) {
    SCOPED_TRACE(p.opponent);
    DriveClient& c = *p.c;
    const int mine = p.hand.value("myScore", -1), theirs = p.hand.value("opponentScore", -1);
    const auto shown = OpenHistory(c);
    ASSERT_EQ(shown.size(), 1u) << shown.dump();
    const auto& top = shown[0];
    EXPECT_EQ(top.value("score", ""), std::to_string(mine) + " : " + std::to_string(theirs));
    EXPECT_EQ(top.value("result", ""), mine > theirs ? "Won" : mine < theirs ? "Lost" : "Draw");
    EXPECT_EQ(top.value("opponent", ""), "against " + p.opponent) << top.dump();
    EXPECT_NE(top.value("stake", "").find("50"), std::string::npos) << top.dump();
    EXPECT_EQ(top.value("deal", ""), "Deal verified");
    auto rows = c.Ask({{"cmd", "history"}})["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("mode", ""), "random");
    EXPECT_EQ(rows[0].value("stake", 0), 50);
    EXPECT_EQ(rows[0].value("myTricks", 0) + rows[0].value("opponentTricks", 0), 20);
    EXPECT_TRUE(rows[0].value("bothHandsKnown", false)) << "the verified deal told the opponent's cards";

    nlohmann::json midway;
    const auto end = ReplayToTheEnd(c, 0, &midway);
    ASSERT_TRUE(end.value("atEnd", false)) << end.dump();
    EXPECT_EQ(end["decided"], p.hand["decided"]) << "the replayed tricks are the live ones";
    EXPECT_EQ(end.value("myScore", -1), mine);
    EXPECT_EQ(end.value("opponentScore", -1), theirs);
    EXPECT_NE(end.value("info", "").find("Deal verified"), std::string::npos) << end.value("info", "");
    // The seeds went with the row and the replay names them, shortened.
    const auto deal = end.value("fairDeal", nlohmann::json::object());
    EXPECT_EQ(deal.value("mark", ""), "verified") << deal.dump();
    const std::string serverSeed = deal.value("serverSeed", "");
    ASSERT_EQ(serverSeed.size(), 64u) << deal.dump();
    EXPECT_EQ(deal.value("clientSeeds", nlohmann::json::array()).size(), 2u) << deal.dump();
    EXPECT_NE(end.value("info", "").find("Seeds: server " + serverSeed.substr(0, 12)), std::string::npos) << end.value("info", "");
    ASSERT_FALSE(midway.is_null());
    ASSERT_FALSE(midway["opponentHand"].empty());
    for (const auto& id : midway["opponentHand"]) EXPECT_FALSE(id.get<std::string>().empty()) << midway.dump();
    EXPECT_EQ(midway.value("opponentFaceUp", 0), static_cast<int>(midway["opponentHand"].size()))
        << "the opponent's hand lies face up";

    // Back and forward: one step back leaves the end; a trick opens paused at its start.
    EXPECT_TRUE(c.Ok({{"cmd", "replayControl"}, {"action", "back"}}));
    EXPECT_FALSE(c.Ask({{"cmd", "replay"}}).value("atEnd", true));
    auto at = c.Ask({{"cmd", "replayControl"}, {"action", "trick"}, {"trick", 5}});
    EXPECT_EQ(at.value("trick", 0), 5);
    EXPECT_EQ(at["decided"].size(), 4u);
    EXPECT_FALSE(at.value("playing", true));
    EXPECT_FALSE(c.Ok({{"cmd", "replayControl"}, {"action", "trick"}, {"trick", 21}}));
    // Closing the replay comes back to the list.
    EXPECT_TRUE(c.Ok({{"cmd", "replayControl"}, {"action", "close"}}));
    EXPECT_TRUE(c.WaitFor([&] { return c.Scene() == "UI_Scene" && c.Visible("History"); }, 20));
  }
}

// A player who gives a match for coins up keeps it too: lost, with its stake, the moves
// up to the leaving and the deal's check that the end's reveal brings to the menus.
TEST(History, AMatchGivenUpIsKeptAsLostWithItsStakeAndTheDealsCheck) {
  StandIn server(QuickMatch());
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server, FreshDir());
  ASSERT_TRUE(a.SignIn("amani@tarquell.local"));
  ASSERT_TRUE(b.SignIn("baraka@tarquell.local"));
  ASSERT_TRUE(MeetInARandomMatch(a, b));
  nlohmann::json hand;
  ASSERT_TRUE(a.WaitFor([&] {
    a.PlayAMove();
    b.PlayAMove();
    b.Pace();
    hand = a.Hand();
    return hand["decided"].size() >= 2 && hand["table"].empty();
  }, 60));
  ASSERT_TRUE(a.Tap("GamePlay/back"));
  ASSERT_TRUE(a.Tap("SecondaryUniversalPopup/primaryButton"));
  ASSERT_TRUE(a.WaitFor([&] { return a.Scene() == "UI_Scene" && a.Visible("Home"); }, 30));
  for (const char* popup : {"SecondaryUniversalPopup/primaryButton", "UniversalPopup/primaryButton"})
    if (a.Active(popup)) a.Tap(popup);

  nlohmann::json shown;
  ASSERT_TRUE(a.WaitFor([&] {
    shown = OpenHistory(a);
    if (!shown.empty() && shown[0].value("deal", "").empty()) a.Tap("History/back");
    return !shown.empty() && !shown[0].value("deal", "").empty();
  }, 20)) << shown.dump();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].value("result", ""), "Lost");
  EXPECT_EQ(shown[0].value("stake", ""), "Stake: 50 coins");
  EXPECT_EQ(shown[0].value("deal", ""), "Deal verified");
  const auto end = ReplayToTheEnd(a, 0, nullptr);
  ASSERT_TRUE(end.value("atEnd", false)) << end.dump();
  EXPECT_EQ(end["decided"], hand["decided"]) << "the tricks up to the leaving";
}

TEST(History, APracticeMatchIsListedOnTopAndSurvivesARestart) {
  StandIn server;
  ASSERT_TRUE(server.Running());
  const std::string dir = FreshDir();
  nlohmann::json first;
  {
    DriveClient c(server, dir);
    ASSERT_TRUE(c.SignIn("amani@tarquell.local"));
    c.Tap("Home/practiceMode");
    ASSERT_TRUE(c.WaitFor([&] { return c.Scene() == "Game"; }));
    ASSERT_TRUE(PlayToResult({&c})) << c.Stderr().substr(0, 2000);
    auto h = c.Hand();
    auto rows = c.Ask({{"cmd", "history"}});
    ASSERT_TRUE(rows.value("ok", false)) << rows.dump();
    ASSERT_EQ(rows["rows"].size(), 1u) << rows.dump();
    first = rows["rows"][0];
    EXPECT_EQ(first["mode"], "practice");
    EXPECT_EQ(first["myScore"], h.value("myScore", -1));
    EXPECT_EQ(first["opponentScore"], h.value("opponentScore", -1));
    EXPECT_EQ(first["myTricks"].get<int>() + first["opponentTricks"].get<int>(), 20);
    EXPECT_GT(first["moves"].get<int>(), 60);
    EXPECT_TRUE(first["bothHandsKnown"].get<bool>());
    ASSERT_TRUE(c.LeaveToHome());
  }
  DriveClient again(server, dir);
  ASSERT_TRUE(again.WaitFor([&] { return again.Visible("Home") && !again.Loading(); }, 20));
  again.ClosePopup();
  const auto shown = OpenHistory(again);
  ASSERT_EQ(shown.size(), 1u) << shown.dump();
  EXPECT_EQ(shown[0].value("score", ""),
            std::to_string(first["myScore"].get<int>()) + " : " + std::to_string(first["opponentScore"].get<int>()));
  EXPECT_EQ(shown[0].value("stake", ""), "Practice");
  auto rows = again.Ask({{"cmd", "history"}});
  ASSERT_EQ(rows["rows"].size(), 1u) << rows.dump();
  EXPECT_EQ(rows["rows"][0], first);
  // The review of the match went with it: its costliest plays, each opening the replay
  // paused at that trick, both hands face up.
  ASSERT_TRUE(shown[0].value("review", false)) << shown.dump();
  ASSERT_TRUE(again.Tap("History/historyContent/row0/Review"));
  EXPECT_TRUE(again.Active("History/historyReviewPanel"));
  EXPECT_EQ(again.Text("History/historyReviewTitle").rfind("Your costliest plays", 0), 0u);
  int trick = 3;
  const bool fromLine = again.Active("History/historyReviewLine0");
  if (fromLine) {
    const std::string line = again.Text("History/historyReviewLine0");
    ASSERT_EQ(line.rfind("Trick ", 0), 0u) << line;
    trick = std::stoi(line.substr(6));
    ASSERT_TRUE(again.Tap("History/historyReviewLine0"));
  } else {
    // No play cost points: the replay opens from the row, at a trick chosen here.
    ASSERT_TRUE(again.Tap("History/historyReviewClose"));
    ASSERT_TRUE(again.Ok({{"cmd", "historyPick"}, {"index", 0}}));
  }
  nlohmann::json state;
  ASSERT_TRUE(again.WaitFor([&] { return (state = again.Ask({{"cmd", "replay"}})).value("ok", false); }, 20, 0.25));
  if (!fromLine) state = again.Ask({{"cmd", "replayControl"}, {"action", "trick"}, {"trick", trick}});
  EXPECT_EQ(state.value("trick", 0), trick);
  EXPECT_FALSE(state.value("playing", true));
  EXPECT_EQ(state["decided"].size(), static_cast<std::size_t>(trick - 1));
  EXPECT_EQ(state.value("opponentFaceUp", 0), static_cast<int>(state["opponentHand"].size()));
  EXPECT_GT(state.value("opponentFaceUp", 0), 0);
}

}  // namespace
