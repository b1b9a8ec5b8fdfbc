// A practice match driven as the player would: the deal, the bid question and its three
// exchanges, taps, tricks, the end, and leaving in the middle of it.
#include <algorithm>
#include <cmath>
#include <set>

#include "Fixture.h"
#include "engine/Templates.h"
#include "shell/AppContext.h"
#include "shell/Popups.h"

namespace gptest {
namespace {

class MatchFlow : public MatchFixture {};

bool Contains(const std::vector<Card*>& list, const Card* c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

TEST_F(MatchFlow, DealAlternatesFromThePlayerAndFansOutFromTheCentre) {
  Settings::SetHandSorted(false);  // the row in the order of the deal
  LoadGame();
  auto& lib = HelperUtil::GameLibrary();
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text, "Deck: 40");
  // Each card takes 0.3 s, one after another, the player's first; the counter follows the
  // cards as they land, while the match holds both hands from the start.
  EXPECT_EQ(Gm().playerCards.size(), static_cast<std::size_t>(lib.cardsPerPlayer));
  Step(0.125), Step(0.125);
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text, "Deck: 40");
  Step(0.125);  // 0.375 s: the first card has arrived
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text, "Deck: 39");
  EXPECT_FALSE(Ui().GetImage(GameplayScreen::Name, "aiCards")->ActiveSelf());
  Run(0.25);  // 0.625 s
  EXPECT_TRUE(Ui().GetImage(GameplayScreen::Name, "aiCards")->ActiveSelf());
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text, "Deck: 38");

  ASSERT_TRUE(RunUntil([&] { return Gm().cardDistributed; }));
  ASSERT_EQ(Gm().playerCards.size(), static_cast<std::size_t>(lib.cardsPerPlayer));
  ASSERT_EQ(AiCards().size(), static_cast<std::size_t>(lib.cardsPerPlayer));
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text,
            "Deck: " + std::to_string(lib.totalCardsInDeck - 2 * lib.cardsPerPlayer));
  const float hx = Gm().myCardsParent->WorldPosition().x;
  const float s = 0.75f;  // the reference canvas is wider than half its height
  const float expected[] = {hx, hx + s, hx - s, hx + 2 * s, hx - 2 * s};
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(Gm().playerCards[k]->GetNode()->WorldPosition().x, expected[k], 1e-4);
  }
  // Left to right in the row: the cards sit in hand order by their x.
  auto* hand = Gm().myCardsParent.Get();
  for (std::size_t i = 1; i < hand->ChildCount(); ++i)
    EXPECT_LT(hand->Child(i - 1)->WorldPosition().x, hand->Child(i)->WorldPosition().x);
  // The opponent's cards never show; the hand picture follows its size.
  for (Card* c : AiCards()) EXPECT_FALSE(c->GetNode()->ActiveSelf());
  EXPECT_TRUE(Ui().GetImage(GameplayScreen::Name, "aiCards")->ActiveSelf());
  // The question comes a second after the deal.
  EXPECT_FALSE(BidQuestionShown());
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }, 1.2));
}

// Finishing the deal's moves at once, without their arrival steps, loses no card: the match
// holds every card in the deck or a hand, and the screen settles on it.
TEST_F(MatchFlow, DealCompletedWithoutCallbacksKeepsEveryCard) {
  LoadGame();
  Step();
  EXPECT_GT(Gm().CompleteAllTweens(false), 0);
  Step();
  auto& lib = HelperUtil::GameLibrary();
  EXPECT_EQ(Gm().deck.size() + Gm().playerCards.size() + AiCards().size(),
            static_cast<std::size_t>(lib.totalCardsInDeck));
  EXPECT_EQ(Gm().playerCards.size(), static_cast<std::size_t>(lib.cardsPerPlayer));
  EXPECT_EQ(AiCards().size(), static_cast<std::size_t>(lib.cardsPerPlayer));
  // The deal's flow keeps its own time; when it ends the screen shows what the match holds.
  ASSERT_TRUE(RunUntil([&] { return Gm().cardDistributed; }, 3.5));
  for (Card* c : AiCards()) EXPECT_FALSE(c->GetNode()->ActiveSelf());
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text,
            "Deck: " + std::to_string(lib.totalCardsInDeck - 2 * lib.cardsPerPlayer));
  EXPECT_EQ(Ui().GetImage(GameplayScreen::Name, "aiCards")->ActiveSelf(), true);
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }, 1.2));
}

TEST_F(MatchFlow, TapsCountOnlyOnThePlayersOwnTurn) {
  LoadGame();
  Step();
  // Dealing: the cards in the hand take no taps.
  ASSERT_TRUE(RunUntil([&] { return !Gm().playerCards.empty(); }));
  Gm().playerCards.front()->cardSprite->Tap();
  EXPECT_EQ(Gm().myPlayedCard, nullptr);
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  Gm().playerCards.front()->cardSprite->Tap();  // the question is open, no turn yet
  EXPECT_EQ(Gm().myPlayedCard, nullptr);

  AnswerBid(false);
  EXPECT_NE(Gm().dominantSuite, CardSuite::none);
  EXPECT_TRUE(Tm().IsMyTurn);
  Card* first = Gm().playerCards[2];
  first->cardSprite->Tap();
  EXPECT_EQ(Gm().myPlayedCard, first);
  EXPECT_FALSE(Tm().IsMyTurn);
  // A second tap in the same turn, on another card, changes nothing.
  Gm().playerCards[0]->cardSprite->Tap();
  EXPECT_EQ(Gm().myPlayedCard, first);
  // Nor may the automatic move play for the player now.
  app->match.ai->PlayPlayerCard();
  EXPECT_EQ(Gm().myPlayedCard, first);
  Run(0.25);
  EXPECT_EQ(Gm().TableCardsCount(), 1);
  EXPECT_FALSE(Contains(Gm().playerCards, first));
}

// The hand dims the cards it may not play; a card on the table is no longer the hand's
// and shows at full colour for the whole trick.
TEST_F(MatchFlow, PlayedCardShowsAtFullColourForTheWholeTrick) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  Step();
  Card* played = Gm().playerCards.front();
  played->cardSprite->Tap();
  for (int frame = 0; frame < 80 && Gm().trickHistory.empty(); ++frame) {
    Step();
    SCOPED_TRACE(frame);
    ASSERT_FLOAT_EQ(played->cardSprite->color.a, 1.0f);
  }
  ASSERT_FALSE(Gm().trickHistory.empty());
  // Meanwhile the cards left in the hand were dimmed: the opponent's turn ran.
  EXPECT_LT(Gm().playerCards.front()->cardSprite->color.a, 1.0f);
}

TEST_F(MatchFlow, DecliningTheBidDrawsTheTrumpUniformlyAndThePlayerLeads) {
  std::map<CardSuite, int> seen;
  for (std::uint64_t s = 1; s <= 40; ++s) {
    engine::Rng().Seed(s);
    LoadGame();
    ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
    AnswerBid(false);
    ++seen[Gm().dominantSuite];
    EXPECT_EQ(Tm().currentTurn, TurnHandler::myTurn);
    EXPECT_TRUE(Tm().IsMyTurn);
    EXPECT_TRUE(Gm().dominantImage->ActiveSelf());
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.count(CardSuite::none), 0u);
}

// The three exchanges of an accepted bid. The revealed card is random; the test leaves a
// single candidate in the deck list just before it is turned, so each case is certain.
class BidExchange : public MatchFixture {
 protected:
  enum class Holder { player, opponent, nobody };
  void Play(Holder holder) {
    LoadGame();
    ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
    AnswerBid(true);
    ASSERT_TRUE(Gm().Model().InBid());
    Card* m = Gm().playerCards.front();
    m->cardSprite->Tap();
    ASSERT_TRUE(RunUntil([&] { return Gm().opponentPlayedCard != nullptr; }, 10));
    Card* o = Gm().opponentPlayedCard;
    ASSERT_NE(o->cardSuite, m->cardSuite);  // the answer avoids the bid card's suit

    CardSuite wanted = holder == Holder::player ? m->cardSuite : holder == Holder::opponent ? o->cardSuite : CardSuite::none;
    Card* bid = nullptr;
    for (Card* c : Gm().deck) {
      const bool fits = wanted == CardSuite::none ? (c->cardSuite != m->cardSuite && c->cardSuite != o->cardSuite)
                                                  : c->cardSuite == wanted;
      if (fits) {
        bid = c;
        break;
      }
    }
    ASSERT_NE(bid, nullptr);
    // Only the wanted card is left to reveal; the rest of the deck goes back before it once
    // it is turned.
    auto snapshot = Gm().Model().Snapshot();
    std::vector<gameplay::CardFace> rest;
    for (auto& f : snapshot.deck)
      if (f.id != bid->cardid) rest.push_back(f);
    snapshot.deck.erase(std::remove_if(snapshot.deck.begin(), snapshot.deck.end(),
                                       [&](const gameplay::CardFace& f) { return f.id != bid->cardid; }),
                        snapshot.deck.end());
    Gm().MutableModel().Restore(snapshot);
    Gm().SyncLists();
    // 1.5 s after the opponent's card the bid card is turned and the trump is fixed at once.
    ASSERT_TRUE(RunUntil([&] { return Gm().dominantSuite != CardSuite::none; }, 2));
    EXPECT_EQ(Gm().dominantSuite, bid->cardSuite);
    EXPECT_TRUE(bid->GetNode()->ActiveSelf());
    snapshot = Gm().Model().Snapshot();
    snapshot.deck.insert(snapshot.deck.begin(), rest.begin(), rest.end());
    Gm().MutableModel().Restore(snapshot);
    Gm().SyncLists();
    // The exchange waits 2 s: nothing has moved yet just before.
    Run(1.875);
    EXPECT_EQ(bid->GetNode()->Parent(), Gm().deckBox.Get());
    EXPECT_EQ(Gm().TableCardsCount(), 2);
    ASSERT_TRUE(RunUntil([&] { return Gm().cardDistributed && Tm().currentTurn != TurnHandler::none && Gm().TableCardsCount() == 0; }, 5));
    mine = m, theirs = o, revealed = bid;
  }
  Card* mine = nullptr;
  Card* theirs = nullptr;
  Card* revealed = nullptr;
};

TEST_F(BidExchange, PlayersCardOfTheBidSuitTakesTheRevealedCardAndLeads) {
  Play(Holder::player);
  EXPECT_TRUE(Contains(Gm().deck, mine));
  // Sent back to the deck, it keeps none of the hand's dimmed look.
  EXPECT_FLOAT_EQ(mine->cardSprite->color.a, 1.0f);
  EXPECT_FALSE(mine->GetNode()->ActiveSelf());
  EXPECT_TRUE(Contains(Gm().playerCards, revealed));
  EXPECT_FALSE(Contains(Gm().deck, revealed));
  EXPECT_TRUE(Contains(AiCards(), theirs));
  EXPECT_EQ(Tm().currentTurn, TurnHandler::myTurn);
  EXPECT_EQ(Gm().playerCards.size(), 5u);
  EXPECT_EQ(AiCards().size(), 5u);
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "bidWinner")->text, "");
  EXPECT_FALSE(Gm().Model().InBid());
  EXPECT_EQ(Ui().myPoints + Ui().opponentPoints, 0);  // bid cards score nothing
}

TEST_F(BidExchange, OpponentsCardOfTheBidSuitTakesItAndTheOpponentLeads) {
  Play(Holder::opponent);
  EXPECT_TRUE(Contains(Gm().deck, theirs));
  EXPECT_TRUE(Contains(AiCards(), revealed));
  EXPECT_FALSE(revealed->GetNode()->ActiveSelf());
  EXPECT_TRUE(Contains(Gm().playerCards, mine));
  EXPECT_EQ(Tm().currentTurn, TurnHandler::opponentTurn);
  EXPECT_EQ(AiCards().size(), 5u);
}

TEST_F(BidExchange, NeitherSuitReturnsBothCardsAndHidesTheRevealedOneAtTheDecksEnd) {
  Play(Holder::nobody);
  EXPECT_TRUE(Contains(Gm().playerCards, mine));
  EXPECT_TRUE(Contains(AiCards(), theirs));
  ASSERT_FALSE(Gm().deck.empty());
  EXPECT_EQ(Gm().deck.back(), revealed);
  EXPECT_FALSE(revealed->GetNode()->ActiveSelf());
  EXPECT_NE(Tm().currentTurn, TurnHandler::none);
}

TEST_F(MatchFlow, NobodyTakesTheBidLeaderIsDrawnAtRandom) {
  std::set<TurnHandler> leaders;
  for (std::uint64_t s = 1; s <= 12 && leaders.size() < 2; ++s) {
    engine::Rng().Seed(s);
    LoadGame();
    ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
    AnswerBid(true);
    Card* m = Gm().playerCards.front();
    m->cardSprite->Tap();
    ASSERT_TRUE(RunUntil([&] { return Gm().opponentPlayedCard != nullptr; }, 10));
    Card* o = Gm().opponentPlayedCard;
    auto snapshot = Gm().Model().Snapshot();
    snapshot.deck.erase(std::remove_if(snapshot.deck.begin(), snapshot.deck.end(),
                                       [&](const gameplay::CardFace& f) {
                                         return f.suite == m->cardSuite || f.suite == o->cardSuite;
                                       }),
                        snapshot.deck.end());
    Gm().MutableModel().Restore(snapshot);
    Gm().SyncLists();
    ASSERT_TRUE(RunUntil([&] { return Gm().cardDistributed && Gm().TableCardsCount() == 0 && !Gm().Model().InBid(); }, 8));
    leaders.insert(Tm().currentTurn);
  }
  EXPECT_EQ(leaders, (std::set<TurnHandler>{TurnHandler::myTurn, TurnHandler::opponentTurn}));
}

TEST_F(MatchFlow, TrickGoesToTheWinnerWhoDrawsSecondAndLeadsNext) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  Card* m = Gm().playerCards.front();
  m->cardSprite->Tap();
  // 1 s later the opponent's clock starts; it answers within 2 to 4 s.
  ASSERT_TRUE(RunUntil([&] { return Gm().opponentPlayedCard != nullptr; }, 6));
  ASSERT_EQ(Gm().trickHistory.size(), 0u);
  ASSERT_TRUE(RunUntil([&] { return !Gm().trickHistory.empty(); }, 2));
  const TrickRecord t = Gm().trickHistory.back();
  const int deckBefore = static_cast<int>(Gm().deck.size());
  ASSERT_TRUE(RunUntil([&] { return Gm().cardDistributed && Tm().currentTurn == t.winner && Tm().ClockRunning(); }, 3));
  EXPECT_EQ((t.winner == TurnHandler::myTurn ? Ui().myPoints : Ui().opponentPoints), t.points);
  EXPECT_EQ(Gm().deck.size(), static_cast<std::size_t>(deckBefore - 2));
  EXPECT_EQ(Gm().playerCards.size(), 5u);
  EXPECT_EQ(AiCards().size(), 5u);
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "deckCount")->text, "Deck: " + std::to_string(Gm().deck.size()));
  // Both cards lie hidden on the winner's pile.
  auto* pile = (t.winner == TurnHandler::myTurn ? Gm().myWinnerTransform : Gm().opponentWinnerTransform).Get();
  EXPECT_EQ(m->GetNode()->Parent(), pile);
  EXPECT_FALSE(m->GetNode()->ActiveSelf());
}

TEST_F(MatchFlow, WholeMatchEndsWithTheResultOfTheScores) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  auto* panel = Ui().ResultPanel();
  // The player's clock runs out every time: the automatic move plays for the player.
  ASSERT_TRUE(RunUntil([&] { return panel->ActiveSelf(); }, 3000, 0.25));
  EXPECT_EQ(Gm().trickHistory.size(), 20u);
  EXPECT_TRUE(Gm().deck.empty());
  EXPECT_TRUE(Gm().playerCards.empty());
  EXPECT_TRUE(AiCards().empty());
  EXPECT_EQ(Ui().myPoints + Ui().opponentPoints, 120);
  const char* key = Ui().myPoints > Ui().opponentPoints ? "wonMessage" : Ui().myPoints < Ui().opponentPoints ? "loseMessage" : "drawMessage";
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "resultText")->text,
            HelperUtil::GameLibrary().GetLocalizedValue(GameLanguage::English, key).value());
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "myPoints")->text, std::to_string(Ui().myPoints));
  EXPECT_GE(audio->Count("play", "sounds/gameOver.ogg"), 1u);

  // Continue goes home at once: the advertising stand-in never has one ready.
  HelperUtil::screenToOpen = ScreenToOpen::notification;
  Ui().GetButton(GameplayScreen::Name, "continue")->Tap();
  Step();
  EXPECT_EQ(GameState::CurrentScene(), GameScene::UI_Scene);
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::home);
}

// Quitting mid-animation and mid-delay: the played card is in flight, the opponent's turn
// is one delayed step away, and the clock is paused by the quit question.
TEST_F(MatchFlow, QuittingDuringAnAnimationLeavesNothingRunning) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  const std::size_t clockOnly = eng->Tasks().RunningCount();
  Gm().playerCards.front()->cardSprite->Tap();
  Step();
  ASSERT_GT(eng->Tweens().ActiveCount(), 0u);
  ASSERT_GT(eng->Tasks().RunningCount(), clockOnly - 1);  // the played card's step waits
  Ui().GetButton(GameplayScreen::Name, "back")->Tap();
  EXPECT_EQ(eng->GetClock().TimeScale(), 0);
  auto* popup = Popups::SecondaryMessagePopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->ActiveSelf());
  popup->FindByKeyAs<engine::Button>("primaryButton")->Tap();
  EXPECT_EQ(eng->GetClock().TimeScale(), 1);
  Step();
  Step();
  EXPECT_EQ(GameState::CurrentScene(), GameScene::UI_Scene);
  EXPECT_EQ(HelperUtil::PendingDeferredCalls(), 0u);
  EXPECT_EQ(eng->Tweens().ActiveCount(), 0u);
  EXPECT_EQ(app->match.game, nullptr);
  EXPECT_LT(eng->Tasks().RunningCount(), clockOnly);  // no step of the match outlives its scene
  // Long after, nothing of the match wakes up.
  Run(10);
  EXPECT_EQ(GameState::CurrentScene(), GameScene::UI_Scene);
}

TEST_F(MatchFlow, SettingsPausesThePracticeClockAndCloseResumesIt) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  Run(5);
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  EXPECT_TRUE(Ui().SettingsPanel()->ActiveSelf());
  EXPECT_EQ(eng->GetClock().TimeScale(), 0);
  const float before = Tm().fillAmount;
  Run(20);
  Ui().GetButton(GameplayScreen::Name, "close")->Tap();
  EXPECT_FALSE(Ui().SettingsPanel()->ActiveSelf());
  Step();
  EXPECT_NEAR(Tm().fillAmount, before - 0.125f, 0.13f);
  EXPECT_GE(audio->Count("play", "sounds/buttonClick.ogg"), 2u);
}

}  // namespace
}  // namespace gptest
