// The online match mirror driven by a scripted Socket.IO peer: the real match scene on the
// manual clock, the socket controller on a real connection. The peer says only what the
// game server tells one player (the opponent's cards and the deck hidden).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/socketio_peer.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/TurnManager.h"
#include "online/SocketController.h"
#include "shell/AudioManager.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/Session.h"
#include "shell/State.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {
json Hidden(int n) {
  json list = json::array();
  for (int i = 0; i < n; ++i) list.push_back({{"name", ""}, {"points", 0}, {"suit", ""}, {"value", ""}, {"cardvalue", 0}, {"_id", ""}});
  return list;
}
json Cards(std::initializer_list<const char*> ids) {
  json list = json::array();
  for (const char* id : ids) list.push_back({{"name", id}, {"points", 0}, {"suit", ""}, {"value", id}, {"cardvalue", 0}, {"_id", id}});
  return list;
}
json Table(const char* id) { return {{"name", ""}, {"points", 0}, {"suit", ""}, {"value", id}, {"cardvalue", 0}}; }

struct OnlineMatch : ::testing::Test {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<engine::Engine> eng;
  std::unique_ptr<socketio_test::Peer> peer;
  SocketController* socket = nullptr;

  void SetUp() override {
    if (auto missing = socketio_test::PeersMissing(); !missing.empty()) GTEST_FAIL() << missing;
    peer = std::make_unique<socketio_test::Peer>("4");
    ASSERT_GT(peer->Port(), 0);
    engine::Services services;
    services.audio = std::make_unique<engine::SilentAudioDevice>();
    eng = std::make_unique<engine::Engine>(time, std::move(services));
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library);
    HelperUtil::Create(load.library);
    AudioManager::Create();
    gameplay::RegisterGameScene(eng->Scenes());
    eng->Scenes().Register(SceneName::UI, [](engine::Node&) {});
    eng->Scenes().LoadScene(SceneName::UI);
    eng->Step();
    PlayerState::Reset();
    PlayerState::Id = "me";
    GameInfo::gameMode = GameMode::none;
    GameInfo::gameType = GameType::none;
    session::SetAuthToken("Bearer t");
    engine::SocketIoConfig cfg;
    cfg.url = peer->Url();
    socket = SocketController::Create(cfg);
    ASSERT_TRUE(StepUntil([&] { return socket->SocketLogIn(); }));
  }
  void TearDown() override {
    eng.reset();
    peer.reset();
    GameInfo::gameMode = GameMode::none;
    GameInfo::gameType = GameType::none;
  }

  bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      time->Advance(1.0 / 30);
      eng->Step();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Sends one event and steps until the client has received it and its animations ran.
  void Send(const char* event, const json& body, double settleSeconds = 1.0) {
    const std::size_t before = received;
    ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", event}, {"body", body}}));
    ASSERT_TRUE(StepUntil([&] { return received > before; })) << event;
    for (double t = 0; t < settleSeconds; t += 1.0 / 30) {
      time->Advance(1.0 / 30);
      eng->Step();
    }
  }
  void SendText(const char* event, const std::string& frameBody) {
    const std::size_t before = received;
    ASSERT_TRUE(peer->Command({{"cmd", "raw"}, {"frame", std::string("42[\"") + event + "\"," + frameBody + "]"}}));
    ASSERT_TRUE(StepUntil([&] { return received > before; })) << event;
  }
  // Counts every event the client received (whatever its handler did with it).
  std::size_t received = 0;
  void CountReceived() {
#define TQ_COUNT(constant, wire, slot, handler, label) socket->slot.Add([this](const std::string&) { ++received; });
    TQ_SOCKET_RECEIVED_EVENTS(TQ_COUNT)
#undef TQ_COUNT
  }
  std::size_t Sent(const std::string& name) {
    std::size_t n = 0;
    for (auto& l : peer->Lines())
      if (l.value("ev", "") == "event" && l.value("name", "") == name) ++n;
    return n;
  }
  json LastSent(const std::string& name) {
    json last;
    for (auto& l : peer->Lines())
      if (l.value("ev", "") == "event" && l.value("name", "") == name) last = l["args"];
    return last;
  }
  bool WaitSent(const std::string& name, std::size_t count) {
    return StepUntil([&] { return Sent(name) >= count; }, 5s);
  }

  static GameManager& Gm() { return *GameManager::instance; }
  static std::vector<std::string> Ids(const std::vector<gameplay::CardFace>& v) {
    std::vector<std::string> out;
    for (auto& f : v) out.push_back(f.id);
    return out;
  }
  static std::string DeckText() {
    auto* t = GameplayUIManager::instance->GetText(GameplayScreen::Name, "deckCount");
    return t ? t->text : "";
  }

  void StartMatch() {
    CountReceived();
    Send("gameStart", {{"matchId", "m1"}, {"deck", Hidden(30)}, {"turn", "me"}, {"bidRound", true},
                       {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}, {"opponentCards", Hidden(5)},
                       {"opponentInfo", {{"_id", "opp"}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", ""}, {"badge", ""}}}},
         0.2);
    ASSERT_TRUE(StepUntil([] { return GameManager::instance && GameManager::instance->cardDistributed; }));
  }
};
}  // namespace

TEST_F(OnlineMatch, MirrorsABidRoundATrickAndHiddenDrawsAsTheServerTellsThem) {
  StartMatch();
  EXPECT_EQ(GameInfo::matchID, "m1");
  EXPECT_EQ(Ids(Gm().Model().Hand(TurnHandler::myTurn)), (std::vector<std::string>{"dA", "d3", "cK", "s7", "h2"}));
  ASSERT_EQ(Gm().Model().Hand(TurnHandler::opponentTurn).size(), 5u);
  for (auto& c : Gm().Model().Hand(TurnHandler::opponentTurn)) EXPECT_FALSE(c.Known()) << "the opponent's cards are backs";
  EXPECT_EQ(Gm().Model().Deck().size(), 35u) << "every card whose place is unknown";
  EXPECT_NE(DeckText().find("30"), std::string::npos) << DeckText();

  // The player's bid: the question, "yes", the bid card sent and echoed.
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "me"}});
  ASSERT_TRUE(Gm().bidPopUpNode->ActiveSelf());
  Gm().bidPopUp->primaryButton->Tap();
  ASSERT_TRUE(WaitSent("bidRound", 1));
  EXPECT_EQ(LastSent("bidRound"), json::parse(R"([{"status":true}])"));
  Send("playBidCard", {{"playBidCard", true}, {"turn", "me"}});
  ASSERT_TRUE(TurnManager::instance->IsMyTurn);
  Gm().SendCard(Gm().CardNode("dA"));
  Gm().SendCard(Gm().CardNode("d3"));  // a second tap before the echo does nothing
  ASSERT_TRUE(WaitSent("bidCard", 1));
  EXPECT_EQ(Sent("bidCard"), 1u);
  EXPECT_EQ(LastSent("bidCard"), json::parse(R"([{"card":"dA"}])"));
  EXPECT_EQ(Gm().Model().Table().size(), 0u) << "the card moves on the server's echo only";
  Send("playCard", {{"turn", "me"}, {"card", "dA"}});
  ASSERT_EQ(Gm().Model().Table().size(), 1u);
  EXPECT_EQ(Gm().myPlayedCard, Gm().CardNode("dA"));

  // The opponent's bid: only the clock, then a back takes the face it played.
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "opp"}});
  EXPECT_FALSE(Gm().bidPopUpNode->ActiveSelf());
  EXPECT_EQ(TurnManager::instance->currentTurn, TurnHandler::opponentTurn);
  Send("playBidCard", {{"playBidCard", true}, {"turn", "opp"}});
  Send("playCard", {{"turn", "opp"}, {"card", "c5"}});
  ASSERT_EQ(Gm().Model().Table().size(), 2u);
  EXPECT_EQ(Gm().opponentPlayedCard, Gm().CardNode("c5"));
  EXPECT_EQ(Gm().Model().Hand(TurnHandler::opponentTurn).size(), 4u);

  // The turned card is a diamond: the player's diamond takes it.
  Send("updatedMatchDetails", {{"dominantSuite", "diamonds"}, {"deck", Hidden(30)}, {"cards", Cards({"d3", "cK", "s7", "h2", "d7"})},
                               {"bidRound", false}, {"randomCardFromDeck", Cards({"d7"})[0]}, {"bidWinner", "me"}},
       4.0);
  EXPECT_EQ(Gm().Model().Dominant(), CardSuite::diamond);
  EXPECT_EQ(Ids(Gm().Model().Hand(TurnHandler::myTurn)), (std::vector<std::string>{"d3", "cK", "s7", "h2", "d7"}));
  const auto& theirs = Gm().Model().Hand(TurnHandler::opponentTurn);
  ASSERT_EQ(theirs.size(), 5u);
  EXPECT_EQ(std::count_if(theirs.begin(), theirs.end(), [](auto& c) { return c.id == "c5"; }), 1) << "its bid card came back, seen";
  EXPECT_TRUE(Gm().cardDistributed);
  EXPECT_FALSE(Gm().isBidRound);
  EXPECT_EQ(Gm().StateRequests(), 0);

  // A trick: the server's winner and total, and a draw where the opponent's card stays hidden.
  Send("gameTurn", {{"turn", "me"}});
  Gm().SendCard(Gm().CardNode("d7"));
  ASSERT_TRUE(WaitSent("playCard", 1));
  Send("playCard", {{"turn", "me"}, {"card", "d7"}});
  Send("gameTurn", {{"turn", "opp"}});
  Send("playCard", {{"turn", "opp"}, {"card", "hA"}});
  Send("roundWinner", {{"winner", true}, {"deck", Hidden(30)}, {"gameComplete", false}, {"gameWinner", ""}, {"gameDraw", false},
                       {"points", 11}, {"tournamentEnd", false}, {"specialMove", ""}});
  EXPECT_EQ(Gm().Model().Score(TurnHandler::myTurn), 11);
  EXPECT_EQ(Gm().Model().Table().size(), 0u);
  EXPECT_TRUE(Gm().isRoundEnd);
  Send("deckCard", {{"card", "sA"}, {"opponentCard", ""}});
  EXPECT_EQ(Gm().Model().Hand(TurnHandler::myTurn).size(), 5u);
  EXPECT_EQ(Gm().Model().Hand(TurnHandler::opponentTurn).size(), 5u) << "a hidden draw is a back";
  EXPECT_NE(DeckText().find("28"), std::string::npos) << DeckText();
  EXPECT_EQ(Gm().playerCards.back(), Gm().CardNode("sA"));
  EXPECT_EQ(Gm().StateRequests(), 0);

  // The end: one result, every gameWin acknowledged once.
  Send("gameWin", {{"winnerId", "me"}});
  Send("gameWin", {{"winnerId", "me"}});
  ASSERT_TRUE(WaitSent("gameWinSuccess", 2));
  EXPECT_TRUE(Gm().isGameEnd);
}

TEST_F(OnlineMatch, BadBodiesAreIgnoredOrAnsweredWithAResyncNeverAStuckMatch) {
  StartMatch();
  Send("gameTurn", {{"turn", "opp"}});
  // A card id nobody holds, a wrong-typed and a missing field, a body that is no object.
  Send("playCard", {{"turn", "opp"}, {"card", "zz"}});
  ASSERT_TRUE(WaitSent("gameState", 1)) << "an unknown card asks for the state";
  Send("playCard", {{"turn", 5}, {"card", "c5"}});
  Send("playCard", {{"card", "c5"}});
  SendText("playCard", "\"c5\"");
  SendText("roundWinner", "[1,2]");
  Send("deckCard", {{"card", 7}, {"opponentCard", nullptr}, {"extra", {{"x", 1}}}});
  Send("gameTurn", {{"turn", {{"nested", true}}}});
  EXPECT_EQ(Gm().Model().Table().size(), 0u);
  // A bid result naming a card the deck does not hold: no exchange, the state is asked for.
  Send("updatedMatchDetails", {{"dominantSuite", "hearts"}, {"randomCardFromDeck", Cards({"dA"})[0]}, {"bidWinner", "me"}}, 1.5);
  ASSERT_TRUE(StepUntil([&] { return Gm().StateRequests() >= 2; }, 3s));
  // The snapshot that answers puts the mirror back in step.
  Send("selfMatchDetails",
       {{"matchDetails",
         {{"deck", Hidden(28)}, {"cards", Cards({"dA", "d3", "cK", "s7"})}, {"opponentCards", Cards({"", "", "c5", "", ""})},
          {"bidRound", false}, {"bidStatus", true}, {"turn", "me"}, {"myPoints", 11}, {"opponentPoints", 4},
          {"myCardPlayed", Table("")}, {"opponentCardPlayed", Table("hK")}, {"turnleftTime", 12.5},
          {"opponent", {{"_id", "opp"}, {"userName", "Baraka"}}}, {"dominantSuite", "spades"}}},
        {"isGameEnd", false}});
  EXPECT_EQ(Ids(Gm().Model().Hand(TurnHandler::myTurn)), (std::vector<std::string>{"dA", "d3", "cK", "s7"}));
  EXPECT_EQ(Gm().Model().Hand(TurnHandler::opponentTurn).size(), 5u);
  ASSERT_EQ(Gm().Model().Table().size(), 1u);
  EXPECT_EQ(Gm().opponentPlayedCard, Gm().CardNode("hK"));
  EXPECT_EQ(Gm().Model().Dominant(), CardSuite::spades);
  EXPECT_EQ(Gm().Model().Score(TurnHandler::myTurn), 11);
  EXPECT_EQ(Gm().Model().Score(TurnHandler::opponentTurn), 4);
  EXPECT_TRUE(TurnManager::instance->IsMyTurn);
  EXPECT_NE(DeckText().find("28"), std::string::npos) << DeckText();
  // And the match goes on: the player's answer is sent and echoed.
  Gm().SendCard(Gm().CardNode("s7"));
  ASSERT_TRUE(WaitSent("playCard", 1));
  Send("playCard", {{"turn", "me"}, {"card", "s7"}});
  EXPECT_EQ(Gm().Model().Table().size(), 2u);
}

TEST_F(OnlineMatch, ARejoinInsideARunningMatchAsksForTheStateAndOffersNoPopup) {
  StartMatch();
  const std::size_t before = Sent("gameState");
  Send("rejoin", {{"matchId", "m1"}, {"joinLeftTime", 30}, {"tournamentId", ""}, {"isTournament", false}});
  ASSERT_TRUE(WaitSent("gameState", before + 1));
  EXPECT_EQ(Sent("selfExit"), 0u);
}

TEST_F(OnlineMatch, BackgroundOverAMinuteGivesTheMatchUpAndShorterAsksForTheState) {
  StartMatch();
  const std::size_t before = Sent("gameState");
  eng->SetApplicationPaused(true);
  eng->SetApplicationPaused(false);
  ASSERT_TRUE(WaitSent("gameState", before + 1));
  EXPECT_EQ(Sent("selfExit"), 0u);
  eng->SetApplicationPaused(true);
  HelperUtil::instance->minimizeDateTime -= 61;
  eng->SetApplicationPaused(false);
  ASSERT_TRUE(WaitSent("selfExit", 1));
}

TEST_F(OnlineMatch, TheBidQuestionClosesAfterThirtyTwoRealSecondsWhateverTheClockDoes) {
  StartMatch();
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "me"}});
  ASSERT_TRUE(Gm().bidPopUpNode->ActiveSelf());
  TurnManager::instance->StopTurn();  // no clock to run out
  for (int i = 0; i < 29 * 30; ++i) {
    time->Advance(1.0 / 30);
    eng->Step();
  }
  EXPECT_TRUE(Gm().bidPopUpNode->ActiveSelf());
  for (int i = 0; i < 4 * 30; ++i) {
    time->Advance(1.0 / 30);
    eng->Step();
  }
  EXPECT_FALSE(Gm().bidPopUpNode->ActiveSelf());
  // A second question is checked by the same one check, from its own showing.
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "me"}}, 0.5);
  EXPECT_TRUE(Gm().bidPopUpNode->ActiveSelf());
}

TEST_F(OnlineMatch, InTheMenuATrickResultLeavesRandomMatchmakingAloneAndAStartClearsAStaleRejoin) {
  CountReceived();
  GameInfo::gameType = GameType::random;
  SocketController::isMatchMaking = false;
  Send("roundWinner", {{"winner", false}, {"gameComplete", true}, {"tournamentEnd", false}, {"points", 60}}, 0.1);
  EXPECT_FALSE(SocketController::isMatchMaking) << "only a tournament match is followed by more matchmaking";
  GameInfo::gameType = GameType::tournament;
  Send("roundWinner", {{"winner", false}, {"gameComplete", true}, {"tournamentEnd", false}, {"points", 60}}, 0.1);
  EXPECT_TRUE(SocketController::isMatchMaking);
  GameInfo::gameType = GameType::random;

  // A resume during matchmaking set the rejoin flag; the match that starts is dealt.
  HelperUtil::instance->isReconnecting = true;
  Send("gameStart", {{"matchId", "m2"}, {"deck", Hidden(30)}, {"turn", "me"}, {"bidRound", true},
                     {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}, {"opponentCards", Hidden(5)}},
       0.2);
  EXPECT_FALSE(SocketController::isMatchMaking);
  ASSERT_TRUE(StepUntil([] { return GameManager::instance && GameManager::instance->cardDistributed; }));
  EXPECT_EQ(Gm().Model().Hand(TurnHandler::myTurn).size(), 5u);
}
