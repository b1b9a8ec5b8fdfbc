// The turn clock on the manual clock: its numbers, pauses, the warning and the practice
// opponent's thinking time. Frames of 1/8 s keep every instant exact in binary.
#include <set>

#include "Fixture.h"
#include "shell/AppContext.h"

namespace gptest {
namespace {

class TurnClock : public MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    // A bare scene: only the clock and its widgets, so no deal or opponent interferes.
    GameInfo::gameMode = GameMode::none;
    root = engine::Node::CreateRoot();
    for (const char* side : {"myTimer", "opponentTimer"}) {
      auto* holder = root->AddChild<engine::Node>();
      holder->key = std::string(side) + "Holder";
      holder->AddChild<engine::Image>()->key = std::string(side) + "Image";
      holder->AddChild<engine::Text>()->key = std::string(side) + "Text";
    }
    clock = root->AddComponent<TurnManager>(*app);
    clock->Bind(*root);
    clock->Start();
  }
  void TearDown() override {
    root.reset();
    MatchFixture::TearDown();
  }
  std::string Shown(const char* side = "myTimer") {
    return root->FindByKeyAs<engine::Text>(std::string(side) + "Text")->text;
  }
  std::shared_ptr<engine::Node> root;
  TurnManager* clock = nullptr;
  int skipped = 0;
  std::function<void()> Skip() {
    return [this] { ++skipped; };
  }
};

TEST_F(TurnClock, LocalThirtySecondsRoundUpAndTimeOutOnceFullyPassed) {
  clock->StartTurn(30, TurnHandler::myTurn, Skip(), true);
  EXPECT_EQ(Shown(), "30");
  EXPECT_TRUE(root->FindByKey("myTimerHolder")->ActiveSelf());
  Run(0.875);
  EXPECT_EQ(Shown(), "30");
  Run(0.125);  // exactly 1 s
  EXPECT_EQ(Shown(), "30");
  Run(0.125);
  EXPECT_EQ(Shown(), "29");
  Run(27.875);  // exactly 29 s
  EXPECT_EQ(Shown(), "2");
  Run(0.125);  // the last second
  EXPECT_EQ(Shown(), "1");
  Run(0.875);  // exactly 30 s
  EXPECT_EQ(skipped, 0);
  Run(0.125);
  EXPECT_EQ(skipped, 1);
}

TEST_F(TurnClock, ServerTimeRoundsDownAndTimesOutWithUnderASecondLeft) {
  clock->StartTurn(12.6f, TurnHandler::opponentTurn, Skip(), false);
  EXPECT_EQ(Shown("opponentTimer"), "12");
  Run(11.5);  // 1.1 s left
  EXPECT_EQ(Shown("opponentTimer"), "1");
  EXPECT_EQ(skipped, 0);
  Run(0.125);  // 0.975 s left
  EXPECT_EQ(skipped, 1);
}

TEST_F(TurnClock, TwentySecondPauseLeavesTheRemainingTimeUnchanged) {
  clock->StartTurn(30, TurnHandler::myTurn, Skip(), true);
  Run(10);
  const float before = clock->fillAmount;
  clock->PauseTimer();
  EXPECT_EQ(eng->GetClock().TimeScale(), 0);
  Run(20);
  EXPECT_EQ(clock->fillAmount, before);  // no tick runs while paused
  clock->ResumeTimer();
  Run(0.125);
  EXPECT_NEAR(clock->fillAmount, before - 0.125f, 1e-3);
  Run(19.875);  // exactly 30 s of play
  EXPECT_EQ(skipped, 0);
  Run(0.125);
  EXPECT_EQ(skipped, 1);
}

TEST_F(TurnClock, PauseAndResumePairUpWhateverTheCallOrder) {
  clock->ResumeTimer();  // nothing to resume
  clock->PauseTimer();
  EXPECT_EQ(eng->GetClock().TimeScale(), 0) << "an unpaired resume must not swallow the next pause";
  clock->PauseTimer();
  clock->ResumeTimer();
  EXPECT_EQ(eng->GetClock().TimeScale(), 1);
}

TEST_F(TurnClock, WarningSoundsOncePerOwnTurnOnly) {
  const int warning = HelperUtil::GameLibrary().warningTimeForTurn;
  clock->StartTurn(30, TurnHandler::opponentTurn, nullptr, true);
  Run(29);
  EXPECT_EQ(audio->Count("play", "sounds/timer.ogg"), 0u);
  clock->StopTurn();

  clock->StartTurn(30, TurnHandler::myTurn, Skip(), true);
  Run(30.0 - warning - 0.125);
  EXPECT_EQ(Shown(), std::to_string(warning + 1));
  EXPECT_EQ(audio->Count("play", "sounds/timer.ogg"), 0u);
  Run(0.25);
  EXPECT_EQ(Shown(), std::to_string(warning));
  EXPECT_EQ(audio->Count("play", "sounds/timer.ogg"), 1u);
  Run(warning - 1.0);
  EXPECT_EQ(audio->Count("play", "sounds/timer.ogg"), 1u);
  clock->StopTurn();
  EXPECT_GE(audio->Count("stop"), 1u);
  // The next own turn warns again, once.
  clock->StartTurn(30, TurnHandler::myTurn, Skip(), true);
  Run(25);
  EXPECT_EQ(audio->Count("play", "sounds/timer.ogg"), 2u);
}

TEST_F(TurnClock, PracticeOpponentMovesAfterWholeSecondsFromTwoToBelowItsLimit) {
  // The shipped limit keeps the opponent at the shortest thinking time; the rule holds for any.
  auto& lib = HelperUtil::GameLibrary();
  ASSERT_EQ(lib.maxTurnTimeForAI, 3);
  const int shipped = lib.maxTurnTimeForAI;
  GameInfo::gameMode = GameMode::practice;
  root->AddComponent<AIHandler>(*app);  // an empty hand: the move itself is a no-op
  app->match.ai = root->GetComponent<AIHandler>();
  const std::pair<int, std::set<double>> cases[] = {{3, {2.125}}, {5, {2.125, 3.125, 4.125}}};
  for (const auto& [limit, expected] : cases) {
    SCOPED_TRACE(limit);
    lib.maxTurnTimeForAI = limit;
    std::set<double> moves;
    for (std::uint64_t s = 1; s <= 40; ++s) {
      engine::Rng().Seed(s);
      clock->StopTurn();
      clock->StartTurn(30, TurnHandler::opponentTurn, nullptr, true);
      double t = 0;
      while (clock->ClockRunning() && t < 10) {
        Step();
        t += 0.125;
      }
      moves.insert(t);
      // The opponent's clock stays on show until the played card stops it.
      EXPECT_TRUE(root->FindByKey("opponentTimerHolder")->ActiveSelf());
    }
    // The first tick after r whole seconds, r in [2, limit).
    EXPECT_EQ(moves, expected);
  }
  lib.maxTurnTimeForAI = shipped;
  app->match.ai = nullptr;
}

TEST_F(TurnClock, StopWithoutATurnChangesNothingVisible) {
  clock->StopTurn();
  EXPECT_FALSE(root->FindByKey("myTimerHolder")->ActiveSelf());
  EXPECT_EQ(clock->currentTurn, TurnHandler::none);
  EXPECT_FALSE(clock->IsMyTurn);
}

}  // namespace
}  // namespace gptest
