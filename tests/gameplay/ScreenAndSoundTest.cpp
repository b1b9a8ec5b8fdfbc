// The match screen's scoreboard and pictures, and the sound service's channels.
#include "Fixture.h"
#include "shell/AppContext.h"

namespace gptest {
namespace {

// Sets values on the loaded match screen through Ui() and reads the widgets back, then drives the
// audio service and reads the calls recorded for its sources. Screen loads the match in SetUp, so
// its tests start with the scene in place, while Sound leaves loading to the test. Setters change
// totals at once but pulses and texts need time, so the tests move the clock with Step or Run
// between a change and its check.
class Screen : public MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    LoadGame();
  }
  // Relies on the score text being the last child of the chip group. The group must have at least
  // one child, and the result is null if the last one is not a Text.
  engine::Text* Score(engine::Node* chip) {
    return dynamic_cast<engine::Text*>(chip->Child(chip->ChildCount() - 1));
  }
};

TEST_F(Screen, OpponentHandPictureFallsBackToFiveAndHidesAtZero) {
  auto* image = Ui().GetImage(GameplayScreen::Name, "aiCards");
  auto& lib = HelperUtil::GameLibrary();
  Ui().SetOpponentCardsImage(3);
  EXPECT_TRUE(image->ActiveSelf());
  EXPECT_EQ(image->sprite, lib.GetSprite("3_Card"));
  // Seven has no picture of its own, so the five-card one is expected.
  Ui().SetOpponentCardsImage(7);
  EXPECT_EQ(image->sprite, lib.GetSprite("5_Card"));
  Ui().SetOpponentCardsImage(0);
  EXPECT_FALSE(image->ActiveSelf());
}

TEST_F(Screen, QuickSuccessiveWinsEachAddAndTheTextShowsTheLatestTotal) {
  auto* chip = Ui().myChip();
  // Each win adds both card values: 10 + 4 = 14, then 11 + 0 = 11, which makes 25. The second win
  // lands 0.25 s into the first pulse.
  Ui().AddPoints(TurnHandler::myTurn, 10, 4);
  Run(0.25);
  Ui().AddPoints(TurnHandler::myTurn, 11, 0);
  // The total is right as soon as AddPoints returns; only the text waits for the pulse.
  EXPECT_EQ(Ui().myPoints, 25);
  Run(0.375);  // the first pulse peaks with the second already counted
  EXPECT_EQ(Score(chip)->text, "25");
  Run(2);
  EXPECT_EQ(Score(chip)->text, "25");
  // Two overlapping pulses must still end at the resting size, not at a scale one of them caught
  // halfway.
  EXPECT_FLOAT_EQ(chip->localScale.x, 1.0f);
  // The resting chip is back and every frame hidden again.
  const std::size_t n = chip->ChildCount();
  // The children run frames first, then the resting chip at n - 2 and the score at n - 1. Writing
  // the loop test as i + 2 < n avoids an unsigned wrap if n is below two.
  EXPECT_TRUE(chip->Child(n - 2)->ActiveSelf());
  for (std::size_t i = 0; i + 2 < n; ++i) EXPECT_FALSE(chip->Child(i)->ActiveSelf());
  // A side of none credits nobody, so the sum stays at the 25 from above with the opponent still
  // at zero.
  Ui().AddPoints(TurnHandler::none, 5, 5);
  EXPECT_EQ(Ui().myPoints + Ui().opponentPoints, 25);
}

TEST_F(Screen, ChipGroupWithoutFramesStillPulses) {
  auto* chip = Ui().opponenetChip();
  while (chip->ChildCount() > 2) chip->Child(0)->SetParent(nullptr);
  // With the frames detached only the resting chip and the score are left, so child 0 is now the
  // resting chip and the pulse has no frame to show.
  Ui().SetPoints(TurnHandler::opponentTurn, 33);
  Step();
  EXPECT_TRUE(chip->Child(0)->ActiveSelf());  // hidden and shown again at once
  EXPECT_GT(chip->localScale.x, 1.0f);
  Run(1.25);
  EXPECT_EQ(Score(chip)->text, "33");
  EXPECT_FLOAT_EQ(chip->localScale.x, 1.0f);
}

TEST_F(Screen, EqualPracticeScoresShowTheDraw) {
  // This overload sets both sides at once; 40 against 40 is what makes the result a draw.
  Ui().SetPoints(40, 40);
  Ui().SetResultPopUp("", false);
  EXPECT_TRUE(Ui().ResultPanel()->ActiveSelf());
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "resultText")->text, "Match Draw");
  EXPECT_EQ(Ui().GetImage(GameplayScreen::Name, "resultImage")->sprite, HelperUtil::GameLibrary().GetSprite("draw"));
  // Read before any time passes: the panel opens at half size and has grown to full size half a
  // second later.
  EXPECT_FLOAT_EQ(Ui().resultDataHolder->localScale.x, 0.5f);
  Run(0.5);
  EXPECT_FLOAT_EQ(Ui().resultDataHolder->localScale.x, 1.0f);
}

TEST_F(Screen, PracticeOpponentAndBadges) {
  EXPECT_EQ(Ui().GetImage(GameplayScreen::Name, "aiImage")->sprite, HelperUtil::GameLibrary().GetAvatar("avatar5"));
  EXPECT_TRUE(Ui().GetImage(GameplayScreen::Name, "aiImage")->ActiveSelf());
  EXPECT_FALSE(Ui().GetImage(GameplayScreen::Name, "opponentImage")->ActiveSelf());
  const auto* badges = Ui().GetBadges(GameplayScreen::Name, "myBadges");
  // An assertion that ends the test, because the list is dereferenced below.
  ASSERT_NE(badges, nullptr);
  // The names the backend sends: each shows exactly its own badge.
  for (const char* name : {"bronze", "silver", "gold", "platinum", "diamond"}) {
    SCOPED_TRACE(name);
    Ui().UpdateBadge(GameplayScreen::Name, "myBadges", name);
    int shown = 0;
    // The right badge counts 1, a wrong visible one 100 and a hidden one 0. Gold shown together
    // with silver would give 101, so a sum of 1 means the right badge and no other.
    for (auto& b : *badges) shown += b.node->ActiveSelf() && b.name == name ? 1 : b.node->ActiveSelf() ? 100 : 0;
    EXPECT_EQ(shown, 1);
  }
  // An unknown name must also clear the diamond badge left by the loop's last pass.
  Ui().UpdateBadge(GameplayScreen::Name, "myBadges", "no such badge");
  for (auto& b : *badges) EXPECT_FALSE(b.node->ActiveSelf());
  EXPECT_EQ(Ui().GetText("NoSuchScreen", "deckCount"), nullptr);
  Ui().SetText("NoSuchScreen", "deckCount", "x");  // does nothing
}

TEST_F(Screen, SceneDataHoldsEveryItemTheScreenNames) {
  // Items are looked up by string and a missing one comes back as null, so a renamed node in the
  // scene data shows up here with its name printed.
  for (const char* t : {"bidWinner", "deckCount", "resultText", "myPoints", "gamePlayUserName", "opponentUsername"})
    EXPECT_NE(Ui().GetText(GameplayScreen::Name, t), nullptr) << t;
  for (const char* i : {"aiCards", "resultImage", "userImage", "opponentImage", "aiImage", "board", "maskTimer"})
    EXPECT_NE(Ui().GetImage(GameplayScreen::Name, i), nullptr) << i;
  for (const char* o : {"settings", "resultPanel", "emojiHolder", "howToPlay", "myChip", "opponenetChip", "startMatch"})
    EXPECT_NE(Ui().GetObject(GameplayScreen::Name, o), nullptr) << o;
  for (const char* b : {"settings", "close", "back", "continue", "emojiButton", "howToPlay", "Back"})
    EXPECT_NE(Ui().GetButton(GameplayScreen::Name, b), nullptr) << b;
  EXPECT_NE(Ui().GetToggle(GameplayScreen::Name, "sound"), nullptr);
  for (const char* l : {"myBadges", "opponentBadges"}) EXPECT_NE(Ui().GetBadges(GameplayScreen::Name, l), nullptr) << l;
  // The size is checked first, since the loop below would pass on an empty dictionary.
  EXPECT_EQ(Tm().playerTurnDataDictionary.size(), 2u);
  for (auto& [side, d] : Tm().playerTurnDataDictionary) {
    EXPECT_TRUE(d.timerImage && d.timerText && d.timerHolder);
  }
  for (auto* h : {Gm().deckBox.Get(), Gm().myCardPosition.Get(), Gm().opponentCardPosition.Get(),
                  Gm().myWinnerTransform.Get(), Gm().opponentWinnerTransform.Get(), Gm().table.Get(),
                  Gm().opponentCardsParent.Get(), Gm().dominantHolder.Get(), Gm().bidPopUpNode.Get()})
    EXPECT_NE(h, nullptr);
  EXPECT_NE(Gm().myCardsParent.Get(), nullptr);
  EXPECT_NE(Gm().deckImage.Get(), nullptr);
  EXPECT_NE(Gm().dominantImage.Get(), nullptr);
  ASSERT_NE(Gm().bidPopUp, nullptr);
  EXPECT_TRUE(Gm().bidPopUp->primaryButton && Gm().bidPopUp->secondaryButton);
}

TEST_F(Screen, SoundToggleStoresTheSwitchAndSilencesTheChannels) {
  auto* toggle = Ui().GetToggle(GameplayScreen::Name, "sound");
  EXPECT_TRUE(toggle->IsOn());
  toggle->Tap();
  EXPECT_FALSE(Settings::IsSoundActive());
  // Drops what the toggle itself caused, so the counts below belong to the four setters alone.
  audio->ClearCalls();
  auto& a = *app->audio;
  // Member pointers let one loop call all four channel setters. With the switch off each still
  // sets its volume, giving 4 volume calls, but none plays.
  for (auto set : {&AudioManager::SetBackGroundAudioSource, &AudioManager::SetEffectsAudioSource,
                   &AudioManager::SetMovementAudioSource, &AudioManager::SetCardDistributionSource})
    (a.*set)("timer", true);
  EXPECT_EQ(audio->Count("play"), 0u);
  EXPECT_EQ(audio->Count("volume"), 4u);
  // The clip is loaded even while the sound is off.
  EXPECT_EQ(a.movementAudioSource->clip, HelperUtil::GameLibrary().GetAudioClip("timer"));
  toggle->Tap();
  EXPECT_TRUE(Settings::IsSoundActive());
}

class Sound : public MatchFixture {};

TEST_F(Sound, StoredTwoReadsAsOffAndVolumesFollowTheirChannels) {
  eng->Prefs().SetInt("sound", 2);
  EXPECT_FALSE(Settings::IsSoundActive());
  auto& a = *app->audio;
  // The movement volume drives the card distribution source as well.
  a.OnMovementVolumeChange(0.3f);
  EXPECT_FLOAT_EQ(a.movementAudioSource->Volume(), 0.3f);
  EXPECT_FLOAT_EQ(a.cardDistributionSource->Volume(), 0.3f);
  // Reset turns the switch back on and returns the movement source to 1, while the card
  // distribution source keeps its 0.3.
  a.Reset();
  EXPECT_TRUE(Settings::IsSoundActive());
  EXPECT_FLOAT_EQ(a.movementAudioSource->Volume(), 1.0f);
  EXPECT_FLOAT_EQ(a.cardDistributionSource->Volume(), 0.3f);
}

TEST_F(Sound, ResumingWithTheSwitchOffKeepsMatchSoundsPaused) {
  auto& a = *app->audio;
  a.PauseMovementAudioSource();
  Settings::SetIsSoundActive(false);
  // Resuming while the switch is off leaves the paused flag set, and turning the switch on later
  // must not start the movement source by itself.
  a.ResumeMovementAudioSource();
  EXPECT_TRUE(a.isSoundPaused);
  LoadGame();
  a.SetMovementAudioSource("timer", true);  // loads, plays nothing while off
  audio->ClearCalls();
  Settings::SetIsSoundActive(true);
  a.OnSoundToggleChange(true);
  // No call of any kind may reach the movement source, and the action is printed if one does.
  for (auto& c : audio->Calls()) EXPECT_NE(c.source, "movement") << c.action;
}

TEST_F(Sound, SecondServiceDestroysItselfAndTheFirstStays) {
  AudioManager* first = app->audio;
  EXPECT_EQ(AudioManager::Create(*app), first);
  // The step gives the second service time to go away; its removal must not clear the pointer to
  // the first.
  eng->Step();
  EXPECT_EQ(app->audio, first);
}

}  // namespace
}  // namespace gptest
