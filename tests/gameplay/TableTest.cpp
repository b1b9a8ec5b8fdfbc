// What the match screen tells the player: whose turn, what a trick was worth, why nothing
// happened, and the controls a phone player expects (drag to play, Back).
#include <algorithm>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "Fixture.h"
#include "app/Input.h"
#include "app/RendererLayout.h"
#include "gameplay/TablePresenter.h"
#include "shell/AppContext.h"

namespace {

using gptest::MatchFixture;

// Plays a practice match through taps, drags and the clock, and checks what the player sees: the
// turn cue, ring, toasts, trick marks, labels and panels. StartPlaying loads the match and
// declines the bid, which leaves the player to lead. Expected words mostly come through En from
// the same localisation data the game uses. Waits are mostly written as RunUntil conditions with a
// time limit, followed by a Step so the screen can catch up before it is read.
class Table : public MatchFixture {
 protected:
  // A missing key yields a text that names the key, so the comparison fails with a readable
  // reason.
  std::string En(const std::string& key) {
    return HelperUtil::GameLibrary().GetLocalizedValue(GameLanguage::English, key).value_or("<missing " + key + ">");
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
  // lines still run.
  void StartPlaying() {
    LoadGame();
    ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
    AnswerBid(false);
    Step();
  }
  engine::Node* Cue() { return Ui().GetObject(GameplayScreen::Name, "turnCue"); }
  std::string CueText() { return Ui().GetText(GameplayScreen::Name, "turnCueText")->text; }
  // Collects the hand in child order, which is the order Sorted checks. Children without a Card,
  // and cards no longer marked as in the row, are skipped.
  std::vector<Card*> Row() {
    std::vector<Card*> row;
    for (auto& c : Gm().myCardsParent->Children())
      if (auto* card = c->GetComponent<Card>(); card && card->inHandRow) row.push_back(card);
    return row;
  }
  static bool Sorted(const std::vector<Card*>& row) {
    return std::is_sorted(row.begin(), row.end(), [](Card* a, Card* b) { return TablePresenter::SortsBefore(*a, *b); });
  }
  std::vector<engine::Node*> Roots() { return eng->RenderRoots(); }
};

TEST(RingPhase, CalmThenAmberAtTwiceTheWarningThenRedAtTheWarning) {
  // Both limits are inclusive. With a warning time of 10, 21 is calm, 20 and 11 are amber, and 10
  // down to 0 is red.
  const std::pair<float, RingPhase> cases[] = {{30, RingPhase::calm}, {21, RingPhase::calm},  {20, RingPhase::amber},
                                               {11, RingPhase::amber}, {10, RingPhase::red}, {1, RingPhase::red},
                                               {0, RingPhase::red}};
  for (auto [shown, phase] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(TablePresenter::PhaseOf(shown, 10), phase);
  }
}

TEST_F(Table, TurnRingWarnsInRedAndTheTurnIsNamedForAsLongAsItLasts) {
  StartPlaying();
  auto& lib = HelperUtil::GameLibrary();
  auto* ring = Tm().playerTurnDataDictionary[TurnHandler::myTurn].timerImage.Get();
  ASSERT_TRUE(Tm().IsMyTurn);
  // The player's turn starts with the cue, lifted playable cards and a calm ring.
  Step();
  ASSERT_TRUE(Cue()->ActiveSelf());
  EXPECT_EQ(CueText(), En("yourTurn"));
  EXPECT_EQ(ring->color, TablePresenter::ColourOf(RingPhase::calm));
  // The player leads, so every card in the row is playable and has to be lifted.
  for (Card* c : Row()) EXPECT_GT(c->cardSprite->localPosition.y, 0.0f) << c->cardid;
  // The turn time counts down, so this waits for it to fall to the warning time, where the ring
  // turns red.
  ASSERT_TRUE(RunUntil([&] { return Tm().time <= static_cast<float>(lib.warningTimeForTurn); }, 40));
  Step();
  EXPECT_EQ(ring->color, TablePresenter::ColourOf(RingPhase::red));
  EXPECT_TRUE(Cue()->ActiveSelf()) << "the cue lasts the turn";
  EXPECT_EQ(CueText(), En("yourTurn"));
  // A passing hint shows over the turn's words for its moment, then gives them back.
  app->match.table->ShowCue("a passing hint", 0.3);
  Step();
  EXPECT_EQ(CueText(), "a passing hint");
  // 0.4 s outlasts the hint's 0.3 s.
  Run(0.4);
  EXPECT_EQ(CueText(), En("yourTurn"));

  // Then the opponent's turn is named while it thinks, and nothing once the trick is full.
  Gm().playerCards.front()->cardSprite->Tap();
  // Waits for the clock as well as the turn, because the opponent's words are expected while it is
  // thinking.
  ASSERT_TRUE(RunUntil([&] { return Tm().currentTurn == TurnHandler::opponentTurn && Tm().ClockRunning(); }, 3));
  Step();
  ASSERT_TRUE(Cue()->ActiveSelf());
  EXPECT_EQ(CueText(), En("opponentDeciding"));
  ASSERT_TRUE(RunUntil([&] { return Gm().TableCardsCount() == 2; }, 10));
  Step();
  EXPECT_FALSE(Cue()->ActiveSelf());
}

TEST_F(Table, AfterYesToTheBidThePromptSaysToPutDownACard) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  Step();
  EXPECT_FALSE(Cue()->ActiveSelf()) << "the question is the cue";
  AnswerBid(true);
  Step();
  Step();
  ASSERT_TRUE(Cue()->ActiveSelf());
  EXPECT_EQ(CueText(), En("bidPutCard"));
  Gm().playerCards.front()->cardSprite->Tap();
  // Playing the card either ends the bid phase or passes the turn to the opponent. Both are
  // accepted, so the check below only asks that the bid prompt is gone.
  ASSERT_TRUE(RunUntil([&] { return Gm().Model().Phase() != gameplay::MatchPhase::bidPlay ||
                                    Tm().currentTurn == TurnHandler::opponentTurn; }, 3));
  Step();
  EXPECT_NE(CueText(), En("bidPutCard"));
}

TEST_F(Table, TimeOutToastsTheCardPlayedForThePlayer) {
  // Created before the match starts, so the toast service is in place when the time runs out.
  ToastManager::Create(*app);
  StartPlaying();
  // Nothing is tapped here; the card appears because the turn's time runs out and one is played
  // for the player.
  ASSERT_TRUE(RunUntil([&] { return Gm().myPlayedCard != nullptr; }, 40));
  ASSERT_NE(app->toasts, nullptr);
  engine::Node* toast = app->toasts->toast.Get();
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->ActiveSelf());
  EXPECT_EQ(toast->FindByKeyAs<engine::Text>("messageText")->text, En("timeRanOut"));
  // The other side of an online match hears of it in its own words.
  app->match.table->TimeRanOut(TurnHandler::opponentTurn);
  // The presenter is called directly for the other side, and the same toast node takes the new
  // text.
  EXPECT_EQ(toast->FindByKeyAs<engine::Text>("messageText")->text, En("opponentTimeRanOut"));
}

TEST_F(Table, TapOutsideTheTurnShakesTheCardAndSaysToWait) {
  StartPlaying();
  Gm().playerCards.front()->cardSprite->Tap();  // the player leads
  ASSERT_TRUE(RunUntil([&] { return Tm().currentTurn == TurnHandler::opponentTurn && Tm().ClockRunning(); }, 3));
  Card* waiting = Row().front();
  const std::size_t handBefore = Gm().playerCards.size();
  waiting->cardSprite->Tap();
  // A short step, so the card is caught in the middle of its shake.
  Step(0.05);
  EXPECT_EQ(Gm().playerCards.size(), handBefore);  // not played
  ASSERT_TRUE(Cue()->ActiveSelf());
  EXPECT_EQ(CueText(), En("waitYourTurn"));
  EXPECT_NE(waiting->cardSprite->localPosition.x, 0.0f);  // shaking
  Run(0.5);
  // Compared exactly: the shake has to put the card back at 0, not just near it.
  EXPECT_EQ(waiting->cardSprite->localPosition.x, 0.0f);  // and back in place
  // The opponent may have played during the half second, and then other words are due. The hint's
  // end is checked only if it is still thinking.
  if (Tm().currentTurn == TurnHandler::opponentTurn && Tm().ClockRunning()) {
    Run(0.7);
    EXPECT_EQ(CueText(), En("opponentDeciding")) << "the hint passes, the turn's words come back";
  }
}

TEST_F(Table, TrickMarksTheWinnerRaisesItsPointsAndBuildsThePile) {
  StartPlaying();
  Gm().playerCards.front()->cardSprite->Tap();
  ASSERT_TRUE(RunUntil([&] { return Gm().TableCardsCount() == 2; }, 6));
  Step();
  // Both cards on the table: the one that takes the trick glows before it is collected.
  Card* marked = app->match.table->MarkedWinner();
  ASSERT_NE(marked, nullptr);
  // The mark was read while both cards lay on the table; the history gets its record only when the
  // trick is decided, and the two must agree.
  ASSERT_TRUE(RunUntil([&] { return !Gm().trickHistory.empty(); }, 2));
  // A copy, so the record stays valid while the match runs on below.
  const TrickRecord t = Gm().trickHistory.back();
  EXPECT_EQ(marked->cardid, t.winner == TurnHandler::myTurn ? t.myCardId : t.opponentCardId);
  auto* gain = Ui().GetText(GameplayScreen::Name, "trickGain");
  EXPECT_TRUE(gain->ActiveSelf());
  EXPECT_EQ(gain->text, "+" + std::to_string(t.points));
  ASSERT_TRUE(RunUntil([&] { return !gain->ActiveSelf(); }, 2));
  // The pile shows a card back and one trick.
  auto* pile = (t.winner == TurnHandler::myTurn ? Gm().myWinnerTransform : Gm().opponentWinnerTransform).Get();
  EXPECT_TRUE(pile->FindByKey("pileTop")->ActiveSelf());
  // The literal is in two pieces because a hex escape takes in every hex digit after it and would
  // swallow the 1.
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, t.winner == TurnHandler::myTurn ? "myPileCount" : "opponentPileCount")->text,
            "\xC3\x97" "1");
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "toWin")->text, "61 to win");
}

TEST_F(Table, HandStaysSortedAfterDrawsAndCanBeLeftInDealOrder) {
  StartPlaying();
  EXPECT_TRUE(Sorted(Row()));
  Gm().playerCards.front()->cardSprite->Tap();
  // A recorded trick is not enough: the new cards must also be dealt and the next turn's clock
  // running before the row is complete.
  ASSERT_TRUE(RunUntil([&] { return !Gm().trickHistory.empty() && Gm().cardDistributed && Tm().ClockRunning(); }, 8));
  Step();
  // One card played and one drawn bring the hand back to five.
  EXPECT_EQ(Row().size(), 5u);
  EXPECT_TRUE(Sorted(Row()));  // the drawn card took its place

  // Switched off in the settings panel, the hand keeps the order it was dealt in.
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  auto* sort = Ui().GetToggle(GameplayScreen::Name, "sortHand");
  ASSERT_NE(sort, nullptr);
  sort->Tap();
  EXPECT_FALSE(Settings::IsHandSorted());
  Step();
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "sortHandState")->text, En("off"));
}

TEST_F(Table, SettingsSayOnOrOffAndTheFourColourSwitchRepaintsTheCardsFaceUp) {
  StartPlaying();
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  Step(0.02);
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "soundState")->text, En("on"));
  Ui().GetToggle(GameplayScreen::Name, "sound")->Tap();
  Step(0.02);
  EXPECT_FALSE(Settings::IsSoundActive());
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "soundState")->text, En("off"));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "fourColourDeckState")->text, En("off"));

  // Looks for a card of a suit that the four-colour deck paints differently. The hand must hold a
  // diamond or a club, and the assertion stops the test before an end iterator is dereferenced.
  auto red = std::find_if(Gm().playerCards.begin(), Gm().playerCards.end(),
                          [](Card* c) { return c->cardSuite == CardSuite::diamond || c->cardSuite == CardSuite::club; });
  ASSERT_NE(red, Gm().playerCards.end());
  const engine::Sprite before = (*red)->cardSprite->sprite;
  Ui().GetToggle(GameplayScreen::Name, "fourColourDeck")->Tap();
  EXPECT_TRUE(Settings::IsFourColourDeck());
  // No step comes between the tap and this check, so the cards already face up must be repainted
  // at once.
  EXPECT_NE((*red)->cardSprite->sprite, before);
  EXPECT_EQ((*red)->cardSprite->sprite, HelperUtil::GameLibrary().GetCard((*red)->cardid));
  // Put back so the setting does not carry over from this test.
  Settings::SetFourColourDeck(false);
}

TEST_F(Table, EmptyDeckShowsNoCardBackAndTheResultShowsBothScoresAndTricks) {
  // Cleared before the scene loads, so the name label has to fall back to the word for "you".
  PlayerState::userName.clear();
  StartPlaying();
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "gamePlayUserName")->text, En("you"));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "opponentUsername")->text, En("computer"));
  EXPECT_TRUE(Gm().deckImage->ActiveSelf());
  // Nobody taps, so the player's cards go down by time-out until the deck is used up, hence the
  // long limit.
  ASSERT_TRUE(RunUntil([&] { return Gm().deck.empty(); }, 3000, 0.25));
  Step();
  EXPECT_FALSE(Gm().deckImage->ActiveSelf());
  auto* panel = Ui().ResultPanel();
  ASSERT_TRUE(RunUntil([&] { return panel->ActiveSelf(); }, 3000, 0.25));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "myPoints")->text, std::to_string(Ui().myPoints));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "opponentPoints")->text, std::to_string(Ui().opponentPoints));
  // The match has 20 tricks, so the opponent's share is what is left: 12 for the player reads "12
  // : 8".
  int mine = 0;
  for (const auto& t : Gm().trickHistory) mine += t.winner == TurnHandler::myTurn ? 1 : 0;
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "resultTricks")->text,
            En("tricksWon") + ": " + std::to_string(mine) + " : " + std::to_string(20 - mine));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "resultMyName")->text, En("you"));
}

TEST_F(Table, BidBannerCarriesTheOutcomeAndThePopupExplainsTheBid) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "bidExplain")->text, En("bidExplain"));
  auto* banner = Ui().GetObject(GameplayScreen::Name, "bidBanner");
  // The banner has nothing to tell while the question is still open.
  EXPECT_FALSE(banner->ActiveSelf());
  AnswerBid(true);
  Step();
  Gm().playerCards.front()->cardSprite->Tap();
  ASSERT_TRUE(RunUntil([&] { return !Ui().GetText(GameplayScreen::Name, "bidWinner")->text.empty(); }, 10));
  Step();
  EXPECT_TRUE(banner->ActiveSelf());
  // The outcome text empties itself after a while, and the banner must go with it rather than stay
  // as an empty strip.
  ASSERT_TRUE(RunUntil([&] { return Ui().GetText(GameplayScreen::Name, "bidWinner")->text.empty(); }, 10));
  Step();
  EXPECT_FALSE(banner->ActiveSelf());
}

// A card dragged from the hand and let go over the table is played; one let go over the
// hand goes back and is not.
TEST_F(Table, DraggingACardToTheTablePlaysIt) {
  StartPlaying();
  app::InputRouter router(*eng);
  auto roots = Roots();
  // Positions are worked out here, before NodeRect reads them; the pointer coordinates below
  // depend on it.
  app::ApplyLayouts(roots);
  Card* card = Row().back();
  const app::CanvasRect r = app::NodeRect(*card->cardSprite.Get());
  // The middle of the card, so the press lands on it with room on every side.
  const engine::Vec2 from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const app::CanvasRect zone = app::NodeRect(*eng->Scenes().ActiveRoot()->FindByKey("tableZone"));
  const engine::Vec2 table{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};

  // Let go over the hand: back in place, not played.
  router.PointerDown(from);
  // Far enough to be a move, yet still over the hand when let go.
  router.PointerMove({from.x + 60, from.y + 30});
  router.PointerUp({from.x + 60, from.y + 30});
  Step(0.02);
  EXPECT_EQ(Gm().myPlayedCard, nullptr);
  EXPECT_EQ(card->cardSprite->localPosition.x, 0.0f);

  router.PointerDown(from);
  router.PointerMove({from.x, from.y + 200});
  Step(0.02);
  EXPECT_GT(card->cardSprite->localPosition.y, 0.5f);  // the card follows the pointer
  router.PointerMove(table);
  router.PointerUp(table);
  // The card counts as played right after the release, while its node may take up to a second to
  // reach the table.
  Step(0.02);
  EXPECT_EQ(Gm().myPlayedCard, card);
  ASSERT_TRUE(RunUntil([&] { return card->GetNode()->Parent() == Gm().table.Get(); }, 1));
}

TEST_F(Table, EscapeAsksToQuitThenClosesTheQuestionAndNeverReachesTheDeveloperButtons) {
  StartPlaying();
  app::InputRouter router(*eng);
  // The developer buttons float over everything; Back looks through them.
  auto* developer = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("DeveloperHelper");
  developer->screen = "DeveloperHelper";
  developer->pixelsPerUnit = 1;
  // The high order puts this node over the match screen, so it would be the first to get Back if
  // it were not passed over.
  developer->sortingOrder = 90;
  auto* t3 = developer->AddChild<engine::Button>("Test_3");
  t3->key = "Test_3";
  t3->size = {80, 44};
  int developerTaps = 0;
  t3->onClick.Add([&] { ++developerTaps; });

  router.Back();
  Step(0.02);
  auto* popup = Popups::SecondaryMessagePopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->ActiveSelf());
  EXPECT_EQ(eng->GetClock().TimeScale(), 0);  // the quit question pauses practice

  // The second Back dismisses the question without confirming it: time runs again and the scene is
  // still the match.
  router.Back();
  Step(0.02);
  EXPECT_FALSE(popup->ActiveSelf());
  EXPECT_EQ(eng->GetClock().TimeScale(), 1);
  EXPECT_EQ(GameState::CurrentScene(), GameScene::GamePlay);
  EXPECT_EQ(developerTaps, 0);

  // With the settings panel open, Back closes the panel rather than asking to quit.
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  ASSERT_TRUE(Ui().SettingsPanel()->ActiveSelf());
  // The open panel takes this Back, so the quit question must stay closed.
  router.Back();
  Step(0.02);
  EXPECT_FALSE(Ui().SettingsPanel()->ActiveSelf());
  EXPECT_FALSE(popup->ActiveSelf());
}

// In Swahili no text of the scene's data stays English: every text widget of the match
// scene (shown or not) is either empty, a symbol, or not one of the English table's texts.
TEST_F(Table, SwahiliMatchSceneShowsNoEnglishTextFromTheSceneData) {
  // Set before loading, so the scene's texts are filled in Swahili from the start.
  PlayerState::SetGameLanguage(GameLanguage::Swahili);
  PlayerState::userName.clear();
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  auto& lib = HelperUtil::GameLibrary();
  std::set<std::string> english;
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/assets/localization/en.json");
  const auto table = nlohmann::json::parse(in);
  for (auto& [key, value] : table.items()) {
    const std::string en = value.get<std::string>();
    // Only texts that differ between the languages count as English. A key with no Swahili entry
    // falls back to the English text here and is left out too.
    if (en != lib.GetLocalizedValue(GameLanguage::Swahili, key).value_or(en)) english.insert(en);
  }
  // What the scene's data once wrote itself.
  for (const char* t : {"Settings", "Sound", "Close", "How To Play", "Continue", "Computer", "Back", "Yes", "No"})
    english.insert(t);
  int texts = 0;
  // A lambda cannot name itself, so it is handed in as self. The written return type is needed
  // because it calls itself before one could be deduced.
  auto walk = [&](auto&& self, engine::Node& n) -> void {
    if (auto* t = dynamic_cast<engine::Text*>(&n)) {
      ++texts;
      SCOPED_TRACE(n.name);
      EXPECT_EQ(english.count(t->text), 0u) << t->text;
      // The set holds whole texts only. This catches an English word inside a composed one, such
      // as "Deck: 30".
      for (const char* word : {"Deck", "Computer", "Settings", "Continue"}) EXPECT_EQ(t->text.find(word), std::string::npos);
    }
    for (auto& c : n.Children()) self(self, *c);
  };
  walk(walk, *eng->Scenes().ActiveRoot());
  // Guards against a walk that finds hardly any text and so passes without checking much.
  EXPECT_GT(texts, 20);
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "gamePlayUserName")->text, "Wewe");
  // Five cards each are dealt from 40, which leaves 30 in the deck.
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text, "Kitita: 30");
  // The language is set through a static call, so it is put back to English at the end.
  PlayerState::SetGameLanguage(GameLanguage::English);
}

}  // namespace
