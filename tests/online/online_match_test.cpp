// The online match mirror driven by a scripted Socket.IO peer: the real match scene on the
// manual clock, the socket controller on a real connection. The peer says only what the
// game server tells one player (the opponent's cards and the deck hidden).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>

#include "backend/RestAPIManager.h"
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/socketio_peer.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/TurnManager.h"
#include "menus/MenuScene.h"
#include "menus/UIManager.h"
#include "online/FairDeal.h"
#include "online/SocketController.h"
#include "session/Session.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/TextWidgets.h"
#include "state/State.h"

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
  std::unique_ptr<AppContext> app;  // goes after the engine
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
    app = std::make_unique<AppContext>(*eng);
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library);
    HelperUtil::Create(load.library);
    AudioManager::Create(*app);
    shell::RegisterTemplateComponents();
    gameplay::RegisterGameScene(eng->Scenes(), *app);
    UIManager::strictRegistry = false;
    HelperUtil::screenToOpen = ScreenToOpen::home;
    SocketController::isMatchMaking = false;
    menus::RegisterMenuScene(eng->Scenes(), *app);
    eng->Scenes().LoadScene(SceneName::UI);
    eng->Step();
    PlayerState::Reset();
    PlayerState::Id = "me";
    PlayerState::SetGameLanguage(GameLanguage::English);
    // Every picture the program asks for and the art does not have is a line of its own.
    engine::log::SetSink([this](engine::log::Level level, std::string_view text) {
      if (level == engine::log::Level::Error && text.find("Sprite ID") != std::string_view::npos)
        missingPictures.emplace_back(text);
    });
    GameInfo::gameMode = GameMode::none;
    GameInfo::gameType = GameType::none;
    session::SetAuthToken("Bearer t");
    engine::SocketIoConfig cfg;
    cfg.url = peer->Url();
    socket = SocketController::Create(*app, cfg);
    ASSERT_TRUE(StepUntil([&] { return socket->SocketLogIn(); }));
  }
  void TearDown() override {
    eng.reset();
    peer.reset();
    engine::log::SetSink(nullptr);
    GameInfo::gameMode = GameMode::none;
    GameInfo::gameType = GameType::none;
    SocketController::isMatchMaking = false;
    HelperUtil::screenToOpen = ScreenToOpen::home;
  }
  std::vector<std::string> missingPictures;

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
  // Writes one event frame as it stands (an empty body: the event alone), then a marker the
  // client does not handle: once the marker is in, the frame was taken or refused.
  std::size_t markers = 0;
  bool SendFrame(const std::string& event, const std::string& body, double settleSeconds) {
    if (!markerOn) {
      socket->Client()->On("tqMarker", [this](const engine::SocketEvent&) { ++markers; });
      markerOn = true;
    }
    const std::size_t before = markers;
    const std::string frame = "42[\"" + event + "\"" + (body.empty() ? "" : "," + body) + "]";
    if (!peer->Command({{"cmd", "raw"}, {"frame", frame}})) return false;
    if (!peer->Command({{"cmd", "emit"}, {"event", "tqMarker"}})) return false;
    if (!StepUntil([&] { return markers > before; })) return false;
    Settle(settleSeconds);
    return true;
  }
  bool markerOn = false;
  void Settle(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 30) {
      time->Advance(1.0 / 30);
      eng->Step();
    }
  }
  // Counts every event the client received (whatever its handler did with it).
  std::size_t received = 0;
  void CountReceived() {
#define TQ_COUNT(constant, wire, slot, handler, label) socket->slot.Add([this](const std::string&) { ++received; });
    TQ_SOCKET_RECEIVED_EVENTS(TQ_COUNT)
#undef TQ_COUNT
  }
  // Events the client sent, counted as the peer's lines come in.
  std::size_t Sent(const std::string& name) {
    for (auto& l : peer->LinesFrom(linesSeen)) {
      ++linesSeen;
      if (l.value("ev", "") == "event") ++sent[l.value("name", "")];
    }
    auto it = sent.find(name);
    return it == sent.end() ? 0 : it->second;
  }
  std::size_t linesSeen = 0;
  std::map<std::string, std::size_t> sent;
  json LastSent(const std::string& name) {
    json last;
    for (auto& l : peer->Lines())
      if (l.value("ev", "") == "event" && l.value("name", "") == name) last = l["args"];
    return last;
  }
  // A move may be refused: it goes out with an id of its own, taken out of what is returned.
  json LastRequest(const std::string& name) {
    json last = LastSent(name);
    EXPECT_TRUE(last.is_array() && !last.empty() && last[0].value("requestId", "").size() > 1) << name << ": " << last;
    if (last.is_array() && !last.empty() && last[0].is_object()) last[0].erase("requestId");
    return last;
  }
  bool WaitSent(const std::string& name, std::size_t count) {
    return StepUntil([&] { return Sent(name) >= count; }, 5s);
  }

  GameManager& Gm() const { return *app->match.game; }
  static std::vector<std::string> Ids(const std::vector<gameplay::CardFace>& v) {
    std::vector<std::string> out;
    for (auto& f : v) out.push_back(f.id);
    return out;
  }
  std::string DeckText() const {
    auto* t = app->match.screen->GetText(GameplayScreen::Name, "deckCount");
    return t ? t->text : "";
  }

  void StartMatch() {
    CountReceived();
    Send("gameStart", {{"matchId", "m1"}, {"deck", Hidden(30)}, {"turn", "me"}, {"bidRound", true},
                       {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}, {"opponentCards", Hidden(5)},
                       {"opponentInfo", {{"_id", "opp"}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", ""}, {"badge", ""}}}},
         0.2);
    ASSERT_TRUE(StepUntil([&] { return app->match.game && app->match.game->cardDistributed; }));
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
  EXPECT_EQ(LastRequest("bidRound"), json::parse(R"([{"status":true}])"));
  Send("playBidCard", {{"playBidCard", true}, {"turn", "me"}});
  ASSERT_TRUE(app->match.turns->IsMyTurn);
  Gm().SendCard(Gm().CardNode("dA"));
  Gm().SendCard(Gm().CardNode("d3"));  // a second tap before the echo does nothing
  ASSERT_TRUE(WaitSent("bidCard", 1));
  EXPECT_EQ(Sent("bidCard"), 1u);
  EXPECT_EQ(LastRequest("bidCard"), json::parse(R"([{"card":"dA"}])"));
  EXPECT_EQ(Gm().Model().Table().size(), 0u) << "the card moves on the server's echo only";
  Send("playCard", {{"turn", "me"}, {"card", "dA"}});
  ASSERT_EQ(Gm().Model().Table().size(), 1u);
  EXPECT_EQ(Gm().myPlayedCard, Gm().CardNode("dA"));

  // The opponent's bid: only the clock, then a back takes the face it played.
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "opp"}});
  EXPECT_FALSE(Gm().bidPopUpNode->ActiveSelf());
  EXPECT_EQ(app->match.turns->currentTurn, TurnHandler::opponentTurn);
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
  EXPECT_FALSE(Gm().Model().InBid());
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

// The table says whose turn it is while it lasts, and both sides hear of a card that the
// server's clock played ("automatic").
TEST_F(OnlineMatch, TheTableNamesTheTurnAndACardTheServersClockPlayed) {
  ToastManager::Create(*app);
  StartMatch();
  auto* ui = app->match.screen;
  auto cue = [&] {
    auto* node = ui->GetObject(GameplayScreen::Name, "turnCue");
    return node && node->ActiveSelf() ? ui->GetText(GameplayScreen::Name, "turnCueText")->text : std::string("(none)");
  };
  auto words = [](const char* key) { return HelperUtil::GameLibrary().GetLocalizedValue(GameLanguage::English, key).value(); };
  auto toast = [&] { return app->toasts->toast->FindByKeyAs<engine::Text>("messageText")->text; };

  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "me"}});
  Gm().bidPopUp->primaryButton->Tap();
  ASSERT_TRUE(WaitSent("bidRound", 1));
  Send("playBidCard", {{"playBidCard", true}, {"turn", "me"}});
  EXPECT_EQ(cue(), words("bidPutCard"));
  Send("playCard", {{"turn", "me"}, {"card", "dA"}, {"automatic", true}});
  ASSERT_EQ(Gm().Model().Table().size(), 1u);
  EXPECT_EQ(toast(), words("timeRanOut"));

  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "opp"}});
  Send("playBidCard", {{"playBidCard", true}, {"turn", "opp"}});
  EXPECT_EQ(cue(), words("opponentDeciding"));
  Send("playCard", {{"turn", "opp"}, {"card", "c5"}, {"automatic", true}});
  ASSERT_EQ(Gm().Model().Table().size(), 2u);
  EXPECT_EQ(toast(), words("opponentTimeRanOut"));
  EXPECT_EQ(cue(), "(none)");
}

// The result counts the last trick though its cards are still flying to the pile, and once
// the server's deck is empty no card back is left drawn where the deck was.
TEST_F(OnlineMatch, TheResultCountsTheLastTrickAndAnEmptyDeckLeavesNoCardDrawn) {
  StartMatch();
  Send("updatedMatchDetails", {{"dominantSuite", "spades"}, {"deck", Hidden(2)}, {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})},
                               {"bidRound", false}, {"randomCardFromDeck", Table("")}, {"bidWinner", ""}});
  ASSERT_EQ(Gm().Model().Dominant(), CardSuite::spades);
  auto trick = [&](const char* mine, const char* theirs, bool iWin, int total, int deckLeft, bool last) {
    Send("gameTurn", {{"turn", "me"}});
    Gm().SendCard(Gm().CardNode(mine));
    ASSERT_TRUE(WaitSent("playCard", Sent("playCard") + 1));
    Send("playCard", {{"turn", "me"}, {"card", mine}});
    Send("gameTurn", {{"turn", "opp"}});
    Send("playCard", {{"turn", "opp"}, {"card", theirs}});
    Send("roundWinner", {{"winner", iWin}, {"deck", Hidden(deckLeft)}, {"gameComplete", last}, {"gameWinner", last ? "me" : ""},
                         {"gameDraw", false}, {"points", total}, {"tournamentEnd", false}, {"specialMove", ""}},
         0.05);
  };
  trick("dA", "c5", true, 11, 2, false);
  Settle(1.0);
  Send("deckCard", {{"card", "h3"}, {"opponentCard", ""}});
  ASSERT_NE(DeckText().find('0'), std::string::npos) << DeckText();
  EXPECT_FALSE(Gm().deckImage->ActiveInHierarchy()) << "a card back drawn on an empty deck";
  trick("d3", "c6", false, 10, 0, true);
  auto* tricks = app->match.screen->GetText(GameplayScreen::Name, "resultTricks");
  ASSERT_NE(tricks, nullptr);
  const std::string text = tricks->text;
  EXPECT_EQ(text.substr(text.size() - 5), "1 : 1") << text;
}

// The card the bid turns lies face up where it was for the whole show before the exchange,
// whatever the server sends meanwhile.
TEST_F(OnlineMatch, TheTurnedBidCardStaysFaceUpForTheWholeShow) {
  StartMatch();
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "me"}});
  Gm().bidPopUp->primaryButton->Tap();
  ASSERT_TRUE(WaitSent("bidRound", 1));
  Send("playBidCard", {{"playBidCard", true}, {"turn", "me"}});
  Gm().SendCard(Gm().CardNode("dA"));
  ASSERT_TRUE(WaitSent("bidCard", 1));
  Send("playCard", {{"turn", "me"}, {"card", "dA"}});
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "opp"}});
  Send("playBidCard", {{"playBidCard", true}, {"turn", "opp"}});
  // The server turns the card as soon as the second bid card is in: it lands meanwhile.
  Send("playCard", {{"turn", "opp"}, {"card", "c5"}}, 0.0);
  Send("updatedMatchDetails", {{"dominantSuite", "diamonds"}, {"deck", Hidden(30)}, {"cards", Cards({"d3", "cK", "s7", "h2", "d7"})},
                               {"bidRound", false}, {"randomCardFromDeck", Cards({"d7"})[0]}, {"bidWinner", "me"}},
       0.05);
  Card* turned = Gm().CardNode("d7");
  ASSERT_NE(turned, nullptr);
  auto faceUpWhereItLay = [&] {
    return turned->GetNode()->ActiveInHierarchy() && !turned->showsBack && turned->GetNode()->Parent() == Gm().deckBox.Get();
  };
  EXPECT_TRUE(faceUpWhereItLay());
  // The server's turn follows the result before the show ends.
  Send("gameTurn", {{"turn", "me"}}, 0.5);
  Settle(1.2);
  EXPECT_TRUE(faceUpWhereItLay()) << "shown for less than the whole show";
  Settle(1.5);
  EXPECT_EQ(turned->GetNode()->Parent(), Gm().myCardsParent.Get());
}

// What the player is shown of a step, for comparing two sources of one match: the faces
// the server keeps hidden (the opponent's dealt and drawn cards) are left out.
std::vector<std::string> Seen(const gameplay::MatchEvents& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    const bool hidden = e.side == TurnHandler::opponentTurn &&
                        (e.kind == gameplay::MatchEventKind::dealt || e.kind == gameplay::MatchEventKind::drawn);
    out.push_back(std::to_string(static_cast<int>(e.kind)) + " side " + std::to_string(static_cast<int>(e.side)) + " card " +
                  (hidden ? std::string("?") : e.card.id) + " other " + e.other.id + " suit " + std::to_string(static_cast<int>(e.suite)) +
                  " bid " + std::to_string(static_cast<int>(e.bid)) + " leader " + std::to_string(static_cast<int>(e.leader)) +
                  " winner " + std::to_string(static_cast<int>(e.winner)) + " points " + std::to_string(e.points) + " result " +
                  std::to_string(static_cast<int>(e.result)));
  }
  return out;
}

// One seeded match, refereed on the device, then the same moves told by a scripted server:
// the match screen is handed the same events from both drivers.
TEST_F(OnlineMatch, APracticeMatchAndTheSameMovesFromTheServerPresentTheSameEvents) {
  // The practice match: the bid declined, the player's first playable card each turn.
  engine::Rng().Seed(11);
  GameInfo::gameMode = GameMode::practice;
  eng->Scenes().LoadScene(SceneName::Game);
  eng->Step();
  ASSERT_NE(app->match.game, nullptr);
  ASSERT_TRUE(StepUntil(
      [&] {
        auto& gm = Gm();
        if (gm.Model().Phase() == gameplay::MatchPhase::over) return true;
        if (gm.bidPopUpNode && gm.bidPopUpNode->ActiveSelf()) gm.bidPopUp->secondaryButton->Tap();
        for (Card* c : gm.playerCards)
          if (gm.MayTap(c)) {
            gm.PlayCard(c, TurnHandler::myTurn, true);
            break;
          }
        return false;
      },
      60s));
  Settle(2.0);
  const gameplay::MatchEvents practice = Gm().Presented();
  ASSERT_GT(practice.size(), 60u);
  eng->Scenes().LoadScene(SceneName::UI);
  eng->Step();

  // The same match from the server, as the server would tell this player.
  GameInfo::gameMode = GameMode::none;
  CountReceived();
  json mine = json::array();
  int deckLeft = 40;
  for (const auto& e : practice)
    if (e.kind == gameplay::MatchEventKind::dealt) {
      --deckLeft;
      if (e.side == TurnHandler::myTurn) mine.push_back(Cards({e.card.id.c_str()})[0]);
    }
  Send("gameStart", {{"matchId", "m2"}, {"deck", Hidden(deckLeft)}, {"turn", "me"}, {"bidRound", true}, {"cards", mine},
                     {"opponentCards", Hidden(5)},
                     {"opponentInfo", {{"_id", "opp"}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", ""}, {"badge", ""}}}},
       0.2);
  ASSERT_TRUE(StepUntil([&] { return app->match.game && app->match.game->cardDistributed; }));
  Send("playBidTurn", {{"playBidTurn", true}, {"turn", "me"}});
  Gm().bidPopUp->secondaryButton->Tap();
  ASSERT_TRUE(WaitSent("bidRound", 1));
  std::map<TurnHandler, int> totals;
  for (std::size_t i = 0; i < practice.size(); ++i) {
    const auto& e = practice[i];
    const char* side = e.side == TurnHandler::myTurn ? "me" : "opp";
    switch (e.kind) {
      case gameplay::MatchEventKind::dominantSet: {
        static const char* names[] = {"", "diamonds", "clubs", "spades", "hearts"};
        Send("updatedMatchDetails", {{"dominantSuite", names[static_cast<int>(e.suite)]}, {"deck", Hidden(deckLeft)}, {"cards", mine},
                                     {"bidRound", false}, {"randomCardFromDeck", Table("")}, {"bidWinner", ""}});
        break;
      }
      case gameplay::MatchEventKind::turn:
        Send("gameTurn", {{"turn", side}}, 0.1);
        break;
      case gameplay::MatchEventKind::played:
        if (e.side == TurnHandler::myTurn) {
          const std::size_t before = Sent("playCard");
          Gm().SendCard(Gm().CardNode(e.card.id));
          ASSERT_TRUE(WaitSent("playCard", before + 1)) << e.card.id;
        }
        Send("playCard", {{"turn", side}, {"card", e.card.id}});
        break;
      case gameplay::MatchEventKind::trickDecided: {
        totals[e.winner] += e.points;
        const bool last = i + 1 < practice.size() && practice[i + 1].kind == gameplay::MatchEventKind::over;
        Send("roundWinner", {{"winner", e.winner == TurnHandler::myTurn}, {"deck", Hidden(deckLeft)}, {"gameComplete", last},
                             {"gameWinner", ""}, {"gameDraw", false}, {"points", totals[e.winner]}, {"tournamentEnd", false},
                             {"specialMove", ""}});
        break;
      }
      case gameplay::MatchEventKind::drawn:
        // Both draws of a trick come in one record, the opponent's hidden.
        if (e.side != TurnHandler::myTurn) break;
        deckLeft -= 2;
        Send("deckCard", {{"card", e.card.id}, {"opponentCard", ""}});
        break;
      default:
        break;
    }
  }
  Settle(2.0);
  EXPECT_EQ(Seen(Gm().Presented()), Seen(practice));
  EXPECT_EQ(Gm().StateRequests(), 0);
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
  EXPECT_TRUE(app->match.turns->IsMyTurn);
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
  app->match.turns->StopTurn();  // no clock to run out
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
  ASSERT_TRUE(StepUntil([&] { return app->match.game && app->match.game->cardDistributed; }));
  EXPECT_EQ(Gm().Model().Hand(TurnHandler::myTurn).size(), 5u);
}

// A match paired with a commitment and dealt from the seeds' shuffle (the opponent's seed
// all nines); what it takes to reveal it honestly at the end.
struct SeededMatch {
  std::string serverSeed, commitment, seed;
  online::fairdeal::Shuffled truth;
  json Reveal(const std::string& matchId) const {
    static const char* seats[2] = {"me", "opp"};
    return {{"matchId", matchId}, {"commitment", commitment}, {"serverSeed", serverSeed},
            {"clientSeeds", json::array({{{"userId", "me"}, {"clientSeed", seed}}, {{"userId", "opp"}, {"clientSeed", std::string(32, '9')}}})},
            {"jointlySeeded", true}, {"seats", {"me", "opp"}}, {"deck", truth.deck}, {"hands", json::array()},
            {"firstBidder", seats[truth.firstSeat]}, {"turnIndex", truth.turnIndex}};
  }
};

struct OnlineDealCheck : OnlineMatch {
  void PairAndDeal(const std::string& matchId, SeededMatch& m) {
    namespace fd = online::fairdeal;
    m.serverSeed = std::string(64, '5');
    m.commitment = fd::Sha256Hex(*fd::FromHex(m.serverSeed));
    const std::size_t seedsBefore = Sent("clientSeed");
    Send("findMatchStatus", {{"status", true}, {"userName", "Baraka"}, {"message", ""}, {"matchId", matchId}, {"commitment", m.commitment}}, 0.1);
    ASSERT_TRUE(WaitSent("clientSeed", seedsBefore + 1));
    const json sent = LastSent("clientSeed");
    ASSERT_TRUE(sent.is_array() && sent[0].is_object()) << sent.dump();
    EXPECT_EQ(sent[0].value("matchId", ""), matchId);
    m.seed = sent[0].value("clientSeed", "");
    EXPECT_EQ(m.seed.size(), 32u) << "128 bits in hex";
    EXPECT_TRUE(fd::FromHex(m.seed));

    std::vector<std::string> catalogue;
    for (const auto& c : HelperUtil::GameLibrary().cards)
      if (static_cast<int>(catalogue.size()) < HelperUtil::GameLibrary().totalCardsInDeck) catalogue.push_back(c.cardId);
    m.truth = *fd::Shuffle(m.serverSeed, matchId, {m.seed, std::string(32, '9')}, catalogue, 5);
    json mine = json::array();
    for (std::size_t i = 0; i < 10; i += 2)
      mine.push_back({{"name", m.truth.deck[i]}, {"points", 0}, {"suit", ""}, {"value", m.truth.deck[i]}, {"cardvalue", 0}, {"_id", m.truth.deck[i]}});
    const char* seats[2] = {"me", "opp"};
    const json opp = {{"_id", "opp"}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", ""}, {"badge", ""}};
    Send("gameStart", {{"matchId", matchId}, {"deck", Hidden(30)}, {"turn", seats[m.truth.firstSeat]}, {"bidRound", true},
                       {"cards", mine}, {"opponentCards", Hidden(5)}, {"opponentInfo", opp}},
         0.2);
    ASSERT_TRUE(StepUntil([&] { return app->match.game && app->match.game->cardDistributed; }));
  }
  std::string Mark() const {
    auto* t = app->match.screen ? app->match.screen->GetText(GameplayScreen::Name, "dealMark") : nullptr;
    return t ? t->text : std::string("(none)");
  }
};

// The deal's check through the channel: the pairing's commitment is answered with our own
// fresh seed, the reveal at the end is checked, and the result says so in the player's
// language; a pairing without a commitment gets no seed and no mark.
TEST_F(OnlineDealCheck, APairingsCommitmentIsAnsweredWithASeedAndTheResultSaysTheDealWasVerified) {
  namespace fd = online::fairdeal;
  CountReceived();
  Send("findMatchStatus", {{"status", true}, {"userName", "Baraka"}, {"message", ""}}, 0.1);
  EXPECT_EQ(Sent("clientSeed"), 0u) << "no commitment, no seed";
  EXPECT_FALSE(fd::Current().Active());

  SeededMatch m;
  ASSERT_NO_FATAL_FAILURE(PairAndDeal("m7", m));
  Send("gameWin", {{"winnerId", "me"}}, 1.0);
  ASSERT_TRUE(StepUntil([&] { return app->match.screen->ResultPanel()->ActiveSelf(); }));
  EXPECT_EQ(Mark(), "") << "nothing before the reveal";
  Send("matchReveal", m.Reveal("m7"), 0.2);
  EXPECT_EQ(Mark(), "Deal verified");
  PlayerState::SetGameLanguage(GameLanguage::Swahili);
  app->match.screen->ShowDealMark();
  EXPECT_EQ(Mark(), "Mgawo umethibitishwa");
  PlayerState::SetGameLanguage(GameLanguage::English);
}

// A player who leaves the result for the menus before the reveal has come still gets the
// check in the match's history row: the reveal checked in the menus, or, when none comes,
// the failure that the result would have shown.
TEST_F(OnlineDealCheck, LeavingTheResultBeforeTheRevealStillKeepsTheCheckInTheHistoryRow) {
  const struct {
    const char* name;
    bool reveal;
    const char* mark;
    const char* reason;
  } cases[] = {
      {"the reveal comes in the menus", true, "verified", ""},
      {"no reveal ever comes", false, "failed", "dealNoReveal"},
  };
  CountReceived();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string matchId = "left" + std::to_string(++n);
    SeededMatch m;
    ASSERT_NO_FATAL_FAILURE(PairAndDeal(matchId, m));
    Send("gameWin", {{"winnerId", "me"}}, 1.0);
    ASSERT_TRUE(StepUntil([&] { return app->match.screen && app->match.screen->ResultPanel()->ActiveSelf(); }));
    ASSERT_TRUE(app->match.screen->GetButton(GameplayScreen::Name, "continue"));
    app->match.screen->GetButton(GameplayScreen::Name, "continue")->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return app->match.screen == nullptr && app->menus; }));

    const auto row = [&] {
      const auto rows = gameplay::MatchHistory(eng->Prefs()).Rows();
      return rows.empty() || rows.front().matchId != matchId ? std::optional<gameplay::HistoryRow>() : rows.front();
    };
    ASSERT_TRUE(row());
    EXPECT_FALSE(row()->extensions.contains("fairDeal") && row()->extensions["fairDeal"].value("mark", "") != "")
        << "no mark before the verdict";
    if (c.reveal) Send("matchReveal", m.Reveal(matchId), 0.2);
    // Past the wait for the reveal, in the menus.
    Settle(11.0);
    ASSERT_TRUE(row());
    const json check = row()->extensions.value("fairDeal", json());
    ASSERT_TRUE(check.is_object()) << row()->extensions.dump();
    EXPECT_EQ(check.value("mark", ""), c.mark);
    EXPECT_EQ(check.value("reason", ""), c.reason);
    EXPECT_EQ(check.value("matchId", ""), matchId);
  }
}

// ---- Bad input: every received event, in each scene that handles it -------------------

namespace {
enum class Scene { match, menu };
// What a bad body may lead to. Whatever it is, the scene it leaves is sound: a match goes
// on (after at most one resync answered by the server), a menu shows a screen with a way
// out and no overlay left up.
enum class Expect {
  stays,    // ignored, or answered with a resync: the same scene goes on
  resync,   // the state must have been asked for
  ends,     // the match's result is shown and the end acknowledged
  toMenu,   // the menu takes over
  toMatch,  // the match scene takes over
  either,   // the menu stays, or a match is restored
};
const char* Name(Expect e) {
  switch (e) {
    case Expect::stays: return "stays";
    case Expect::resync: return "resync";
    case Expect::ends: return "ends";
    case Expect::toMenu: return "toMenu";
    case Expect::toMatch: return "toMatch";
    case Expect::either: return "either";
  }
  return "?";
}
// The match a case starts from.
enum class Start { plain, trickOnTable, drawing };

struct BadCase {
  std::string event;
  std::string body;  // the frame's body as written; empty: the event alone
  Scene scene;
  Expect expect;
  Start setup = Start::plain;
  std::string what;  // what the generator changed, for a failure's message
  GameType type = GameType::random;
};

json Opp() { return {{"_id", "opp"}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", "avatar5"}, {"badge", ""}}; }
json Fixture() {
  return {{"success", true},
          {"message", ""},
          {"fixture", json::array({{{"_id", "opp"}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", ""}, {"rank", 2},
                                    {"totalWins", 1}, {"badge", ""}, {"status", {{"message", "playing"}, {"icon", ""}}}}})},
          {"tournament", {{"_id", "t1"}, {"name", "Kombe"}, {"totalPlayers", 4}, {"winningAmount", 900}, {"joinedPlayers", 4}}},
          {"winner", ""}};
}
json Snapshot(Start setup = Start::plain) {
  const bool onTable = setup != Start::plain;
  return {{"matchDetails",
           {{"deck", Hidden(28)},
            {"cards", onTable ? Cards({"dA", "d3", "cK", "s7"}) : Cards({"dA", "d3", "cK", "s7", "h2"})},
            {"opponentCards", Hidden(onTable ? 4 : 5)},
            {"bidRound", false},
            {"bidStatus", true},
            {"turn", onTable ? "" : "opp"},
            {"myPoints", 10},
            {"opponentPoints", 4},
            {"myCardPlayed", Table(onTable ? "h2" : "")},
            {"opponentCardPlayed", Table(onTable ? "hK" : "")},
            {"turnleftTime", 20},
            {"opponent", Opp()},
            {"dominantSuite", "spades"}}},
          {"isGameEnd", false}};
}

// One event's sound body and where it is handled; the table varies it.
struct EventSpec {
  const char* event;
  json good;
  std::optional<Expect> inMatch, inMenu;  // for bodies that are objects; none: not handled there
  Expect unreadableInMatch = Expect::stays;
  Expect unreadableInMenu = Expect::stays;
  std::vector<const char*> nested;  // nested records whose own fields are varied too
  Start setup = Start::plain;
  GameType type = GameType::random;  // the kind of match the events come in
};

std::vector<EventSpec> Specs() {
  const json roundWinner = {{"winner", true}, {"deck", Hidden(28)}, {"gameComplete", false}, {"gameWinner", ""},
                            {"gameDraw", false}, {"points", 18}, {"tournamentEnd", false}, {"specialMove", ""}};
  json start = {{"matchId", "m9"}, {"deck", Hidden(30)}, {"turn", "me"}, {"bidRound", false},
                {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}, {"opponentCards", Hidden(5)}, {"opponentInfo", Opp()}};
  json bid = {{"dominantSuite", "spades"}, {"deck", Hidden(28)}, {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})},
              {"bidRound", false}, {"randomCardFromDeck", Table("")}, {"bidWinner", ""}};
  using E = Expect;
  return {
      {"error", {{"message", "Something went wrong"}, {"status", 500}}, E::stays, E::stays},
      {"findMatchSuccess", json::object(), E::stays, E::stays},
      {"gameRequest", {{"roomId", "r1"}, {"message", "Baraka challenges you"}}, E::stays, E::stays},
      {"findMatchStatus", {{"status", true}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", "avatar5"}, {"badge", ""}, {"message", "No one"},
                           {"matchId", "m9"}, {"commitment", std::string(64, 'c')}},
       E::toMenu, E::stays},
      {"gameStart", start, E::stays, E::toMatch, E::stays, E::stays, {"opponentInfo"}},
      {"playBidCard", {{"playBidCard", true}, {"turn", "me"}}, E::stays, std::nullopt},
      {"playBidTurn", {{"playBidTurn", true}, {"turn", "opp"}}, E::stays, std::nullopt},
      {"updatedMatchDetails", bid, E::stays, std::nullopt, E::stays, E::stays, {"randomCardFromDeck"}},
      {"playCard", {{"turn", "opp"}, {"card", "hA"}}, E::stays, std::nullopt},
      {"gameTurn", {{"turn", "me"}}, E::stays, std::nullopt},
      {"roundWinner", roundWinner, E::stays, E::stays, E::stays, E::stays, {}, Start::trickOnTable},
      {"deckCard", {{"card", "sA"}, {"opponentCard", ""}}, E::stays, std::nullopt, E::stays, E::stays, {}, Start::drawing},
      {"selfExitSuccess", json::object(), E::toMenu, E::stays, E::toMenu},
      {"gameWin", {{"winnerId", "opp"}}, E::ends, E::stays, E::resync},
      {"chatMessage", {{"imageUrl", "emoji/1.png"}}, E::stays, std::nullopt},
      {"coinsUpdate", {{"coins", 321}, {"badge", "silver"}}, E::stays, E::stays},
      {"selfMatchDetails", Snapshot(), E::stays, E::either, E::stays, E::stays, {"matchDetails"}},
      {"setLanguageSuccess", {{"language", "sw"}}, std::nullopt, E::stays},
      {"registeredUsers", {{"tournament", "t1"}, {"playersCount", 3}}, std::nullopt, E::stays},
      {"tournamentStart", {{"tournamentIds", {"t1"}}}, std::nullopt, E::stays},
      {"screenRefresh", json::object(), std::nullopt, E::stays},
      {"fixtureScreen", Fixture(), E::stays, E::stays, E::stays, E::stays, {"tournament"}},
      {"tournamentResult", {{"message", "You won the tournament"}, {"isWinner", true}, {"winCoins", 900}}, E::toMenu, E::stays},
      {"lastGameStatus", {{"message", "You lost the last game"}}, E::toMenu, E::stays},
      {"rejoin", {{"matchId", "m1"}, {"joinLeftTime", 30}, {"tournamentId", ""}, {"isTournament", false}}, E::resync, E::stays},
      {"matchReveal", {{"matchId", "m9"}, {"commitment", std::string(64, 'a')}, {"serverSeed", std::string(64, '0')},
                       {"clientSeeds", json::array({{{"userId", "me"}, {"clientSeed", std::string(32, '1')}}})},
                       {"jointlySeeded", false}, {"seats", {"me", "opp"}}, {"deck", {"dA", "d3"}},
                       {"hands", json::array({{{"userId", "me"}, {"cards", {"dA"}}}})}, {"firstBidder", "me"}, {"turnIndex", 3}},
       E::stays, E::stays},
      // Within a tournament: the next match starts in the match scene, the pairing and the
      // trick result in the menu lead on to more matchmaking.
      {"gameStart", start, E::toMatch, std::nullopt, E::stays, E::stays, {}, Start::plain, GameType::tournament},
      {"findMatchStatus", {{"status", true}, {"userName", "Baraka"}, {"profileImage", ""}, {"avatar", "avatar5"}, {"badge", ""}, {"message", "Full"}},
       E::toMenu, E::stays, E::stays, E::stays, {}, Start::plain, GameType::tournament},
      {"roundWinner", roundWinner, std::nullopt, E::stays, E::stays, E::stays, {}, Start::plain, GameType::tournament},
      {"tournamentResult", {{"message", "You won the tournament"}, {"isWinner", true}, {"winCoins", 900}}, E::toMenu, E::stays, E::stays,
       E::stays, {}, Start::plain, GameType::tournament},
  };
}

// Values of another kind, or out of range, for a field whose sound value is `v`.
std::vector<json> WrongValues(const json& v) {
  if (v.is_string()) return {5, json::object({{"x", 1}}), json::array(), nullptr};
  if (v.is_boolean()) return {"true", 1, nullptr};
  if (v.is_number()) return {"7", 1e300, -5, 2147483647, 2147483648LL, 0.5, json::array({1}), nullptr};
  if (v.is_array()) return {json::object({{"a", 1}}), json::array({nullptr, 5, "x", json::object(), json::array()})};
  if (v.is_object()) return {"x", json::array({1}), nullptr};
  return {};
}

// The table: each field missing and each of its wrong values (nested records' fields too),
// an unknown field, and bodies that are no object. Then the cases the generator does not
// write: numbers no double holds, hands beyond the art, totals at the ends of int.
std::vector<BadCase> Cases() {
  std::vector<BadCase> cases;
  for (const EventSpec& spec : Specs()) {
    for (Scene scene : {Scene::match, Scene::menu}) {
      const auto expect = scene == Scene::match ? spec.inMatch : spec.inMenu;
      if (!expect) continue;
      auto add = [&](const json& body, std::string what) {
        cases.push_back({spec.event, body.dump(), scene, *expect, spec.setup, std::move(what), spec.type});
      };
      auto vary = [&](const json& object, const std::string& at, const std::function<json(const json&)>& wrap) {
        for (auto it = object.begin(); it != object.end(); ++it) {
          json without = object;
          without.erase(it.key());
          add(wrap(without), "without " + at + it.key());
          for (const json& wrong : WrongValues(it.value())) {
            json changed = object;
            changed[it.key()] = wrong;
            add(wrap(changed), at + it.key() + " = " + wrong.dump());
          }
        }
      };
      vary(spec.good, "", [](const json& b) { return b; });
      for (const char* key : spec.nested)
        vary(spec.good[key], std::string(key) + ".", [&](const json& inner) {
          json b = spec.good;
          b[key] = inner;
          return b;
        });
      json extra = spec.good;
      extra["zzUnknown"] = {{"deep", {1, {{"x", nullptr}}}}};
      add(extra, "an unknown field");
      const Expect unreadable = scene == Scene::match ? spec.unreadableInMatch : spec.unreadableInMenu;
      for (const char* body : {"", "\"text\"", "[1,2]", "null", "7", "true"})
        cases.push_back({spec.event, body, scene, unreadable, spec.setup, "", spec.type});
    }
  }
  auto snapshotWith = [](const char* key, const json& value) {
    json s = Snapshot();
    s["matchDetails"][key] = value;
    return s.dump();
  };
  const std::string huge = R"({"turn":"opp","card":"hA","n":1e999})";
  cases.insert(cases.end(), {
      // Numbers beyond any double, and beyond every integer: the body is refused whole.
      {"playCard", huge, Scene::match, Expect::stays},
      {"coinsUpdate", R"({"coins":123456789012345678901234567890,"badge":"gold"})", Scene::menu, Expect::stays},
      {"rejoin", R"({"matchId":"m1","joinLeftTime":1e999})", Scene::menu, Expect::stays},
      // Hands the art has no picture for.
      {"selfMatchDetails", snapshotWith("opponentCards", Hidden(6)), Scene::match, Expect::stays},
      {"selfMatchDetails", snapshotWith("opponentCards", Hidden(400)), Scene::match, Expect::stays},
      {"gameStart", json{{"matchId", "m9"}, {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}, {"opponentCards", Hidden(300)}}.dump(),
       Scene::menu, Expect::toMatch},
      // One card named twice, and a card both in the hand and on the table.
      {"selfMatchDetails", snapshotWith("cards", Cards({"dA", "dA", "dA", "cK", "s7"})), Scene::match, Expect::stays},
      {"selfMatchDetails", snapshotWith("myCardPlayed", Table("dA")), Scene::match, Expect::stays},
      {"selfMatchDetails", snapshotWith("opponentCardPlayed", Table("dA")), Scene::match, Expect::stays},
      {"gameStart", json{{"matchId", "m9"}, {"cards", Cards({"dA", "dA", "d3", "d3", "h2"})}, {"opponentCards", Hidden(5)}}.dump(),
       Scene::menu, Expect::toMatch},
      // Totals at the ends of int, and a turn that would outlast the clock.
      {"selfMatchDetails", snapshotWith("myPoints", std::numeric_limits<int>::min()), Scene::match, Expect::stays},
      {"selfMatchDetails", snapshotWith("opponentPoints", std::numeric_limits<int>::min()), Scene::match, Expect::stays},
      {"roundWinner", json{{"winner", true}, {"points", std::numeric_limits<int>::max()}}.dump(), Scene::match, Expect::stays, Start::trickOnTable},
      {"roundWinner", json{{"winner", false}, {"points", std::numeric_limits<int>::max()}}.dump(), Scene::match, Expect::stays, Start::trickOnTable},
      {"selfMatchDetails", snapshotWith("turnleftTime", 3.0e38), Scene::match, Expect::stays},
      {"selfMatchDetails", snapshotWith("turnleftTime", -3.0e38), Scene::match, Expect::stays},
      {"playBidTurn", json{{"playBidTurn", true}, {"turn", "me"}, {"turnTime", 1e30}}.dump(), Scene::match, Expect::stays},
      // A card already placed played again, or by the other side.
      {"playCard", R"({"turn":"opp","card":"dA"})", Scene::match, Expect::resync},
      {"playCard", R"({"turn":"me","card":"h2"})", Scene::match, Expect::resync, Start::trickOnTable},
      {"playCard", R"({"turn":"opp","card":"h2"})", Scene::match, Expect::resync, Start::trickOnTable},
      // The ids of the wire hold any text.
      {"playCard", json{{"turn", "opp"}, {"card", std::string(5000, 'h')}}.dump(), Scene::match, Expect::stays},
      {"deckCard", json{{"card", "\u00e9\u00e9"}, {"opponentCard", "h"}}.dump(), Scene::match, Expect::stays, Start::drawing},
      {"updatedMatchDetails", json{{"dominantSuite", "x"}, {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}}.dump(), Scene::match, Expect::resync},
      {"updatedMatchDetails", json{{"dominantSuite", ""}, {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}}.dump(), Scene::match, Expect::resync},
  });
  return cases;
}
}  // namespace

struct OnlineBadInput : OnlineMatch {
  // A signed-in player: the saved profile copy takes the menu to Home, as after a login.
  std::string savedFolder, folder;
  void SetUp() override {
    savedFolder = engine::DataFolder::Path();
    char name[] = "/tmp/tq-badinput-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    engine::DataFolder::Set(folder);
    RestAPIManager::SaveProfileResponse(
        R"({"success":true,"message":"","data":{"userId":"me","userName":"Amani","coins":500}})");
    OnlineMatch::SetUp();
  }
  void TearDown() override {
    OnlineMatch::TearDown();
    engine::DataFolder::Set(savedFolder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  bool InMatchScene() const { return GameState::CurrentScene() == GameScene::GamePlay && app->match.game; }
  bool InMenuScene() const { return GameState::CurrentScene() == GameScene::UI_Scene && app->menus; }
  static bool Shown(engine::Node* n) { return n && n->ActiveInHierarchy(); }
  static std::string PopupText(engine::Node* popup) {
    if (!Shown(popup)) return {};
    auto* t = popup->FindByKeyAs<engine::Text>("messageTextmesh");
    return t ? t->text : std::string();
  }
  std::string L(const char* key) { return HelperUtil::GameLibrary().GetLocalizedValue(GameLanguage::English, key).value_or(key); }
  void HideOverlays() {
    HelperUtil::HideMessage();
    HelperUtil::HideSecondaryMessage();
    HelperUtil::HideRejoinPopUp();
    HelperUtil::HideLoading();
    HelperUtil::HideSecondaryLoading();
  }
  void ResetFlags() {
    SocketController::isMatchMaking = false;
    socket->pendingMatchmakingStep.Stop();
    socket->pendingFixtureStep.Stop();
    socket->isTournamentMatchEnd = false;
    HelperUtil::screenToOpen = ScreenToOpen::home;
    GameInfo::gameType = GameType::random;
    GameInfo::gameMode = GameMode::multiplayer;
    PlayerState::SetGameLanguage(GameLanguage::English);
  }

  // The menu on Home, nothing left over from the case before.
  void EnterMenu() {
    if (!InMenuScene()) {
      HelperUtil::screenToOpen = ScreenToOpen::home;
      HelperUtil::LoadScene(SceneName::UI);
      ASSERT_TRUE(StepUntil([&] { return InMenuScene(); }));
    }
    Settle(0.6);  // a request held back during the match comes up now
    ResetFlags();
    HideOverlays();
    app->menus->ActivatePanel(UIGroupName::Home);
  }
  // A running match in the state of `setup`, started from the menu when there is none.
  void EnterMatch(Start setup) {
    if (!InMatchScene() || Gm().isGameEnd) {
      EnterMenu();
      json start = {{"matchId", "m1"}, {"deck", Hidden(30)}, {"turn", "me"}, {"bidRound", false},
                    {"cards", Cards({"dA", "d3", "cK", "s7", "h2"})}, {"opponentCards", Hidden(5)}, {"opponentInfo", Opp()}};
      ASSERT_TRUE(SendFrame("gameStart", start.dump(), 0.2));
      ASSERT_TRUE(StepUntil([&] { return InMatchScene() && Gm().cardDistributed; }));
    }
    ResetFlags();
    HideOverlays();
    ASSERT_TRUE(SendFrame("selfMatchDetails", Snapshot(setup).dump(), 0.3));
    if (setup == Start::drawing) {
      ASSERT_TRUE(SendFrame("roundWinner", json{{"winner", true}, {"deck", Hidden(28)}, {"points", 18}}.dump(), 0.7));
      ASSERT_EQ(Gm().Model().Phase(), gameplay::MatchPhase::drawing);
    }
    HideOverlays();
  }

  // The match goes on: the player's turn, a tap sent, the echo on the table. A state asked
  // for is answered first, as the server would; a probe that fails may be answered once so.
  std::string MatchGoesOn(std::size_t stateAsked) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (Sent("gameState") > stateAsked) {
        stateAsked = Sent("gameState");
        if (!SendFrame("selfMatchDetails", Snapshot().dump(), 0.3)) return "no snapshot";
      }
      if (!InMatchScene()) return "the match scene is gone";
      if (Gm().isGameEnd) return "the match ended";
      if (Shown(Popups::LoadingScreen()) || Shown(Popups::SecondaryLoadingScreen())) return "a loading screen stays up";
      if (auto twice = Twice(); !twice.empty()) return "a card in two places: " + twice;
      const std::string why = Probe();
      if (why.empty()) return {};
      // A request still on its way counts: the peer sees it a moment later.
      if (!StepUntil([&] { return Sent("gameState") > stateAsked; }, 1s)) return why;
    }
    return "out of step after a resync";
  }
  // A card the mirror knows is in one place only: one hand or the table.
  std::string Twice() {
    std::map<std::string, int> seen;
    for (TurnHandler side : {TurnHandler::myTurn, TurnHandler::opponentTurn})
      for (const auto& c : Gm().Model().Hand(side))
        if (c.Known()) ++seen[c.id];
    for (const auto& p : Gm().Model().Table()) ++seen[p.card.id];
    for (const auto& [id, n] : seen)
      if (n > 1) return id;
    return {};
  }
  std::string Probe() {
    if (!SendFrame("gameTurn", R"({"turn":"me"})", 0.1)) return "no turn";
    if (!app->match.turns->IsMyTurn) return "the player's turn did not start";
    std::string id;
    for (const auto& c : Gm().Model().Hand(TurnHandler::myTurn))
      if (c.Known() && Gm().CardNode(c.id)) {
        id = c.id;
        break;
      }
    if (id.empty()) return "no card in the hand";
    const std::size_t plays = Sent("playCard") + Sent("bidCard");
    Gm().SendCard(Gm().CardNode(id));
    if (!StepUntil([&] { return Sent("playCard") + Sent("bidCard") > plays; }, 3s)) return "the tap sent nothing";
    if (!SendFrame("playCard", json{{"turn", "me"}, {"card", id}}.dump(), 0.4)) return "no echo";
    const auto* mine = Gm().Model().PlayedBy(TurnHandler::myTurn);
    if (!mine || mine->card.id != id) return "the echoed card is not on the table";
    if (Gm().myPlayedCard != Gm().CardNode(id)) return "the echoed card is not shown on the table";
    return {};
  }
  // The menu shows a screen with a way out: no overlay left up, any popup answerable.
  std::string MenuIsSound() {
    if (!InMenuScene()) return "not in the menu";
    auto* ui = app->menus;
    auto* screen = ui->registry.Screen(ui->currentPanel);
    if (!Shown(screen)) return "no screen shown (" + ui->currentPanel + ")";
    if (Shown(Popups::LoadingScreen()) || Shown(Popups::SecondaryLoadingScreen())) return "a loading screen stays up";
    for (engine::Node* popup : {Popups::MessagePopup(), Popups::SecondaryMessagePopup(), Popups::RejoinPopup()}) {
      if (!Shown(popup)) continue;
      auto* p = popup->GetComponent<MessagePopUP>();
      if (!p || !((p->primaryButton && Shown(p->primaryButton.Get())) || (p->secondaryButton && Shown(p->secondaryButton.Get()))))
        return "a popup without a button";
    }
    if (ui->currentPanel == UIGroupName::MatchMaking && !SocketController::isMatchMaking)
      return "MatchMaking shown while not matching";
    return {};
  }

  std::string Run(const BadCase& c) {
    if (c.scene == Scene::match)
      EnterMatch(c.setup);
    else
      EnterMenu();
    if (HasFatalFailure()) return "could not set the case up";
    GameInfo::gameType = c.type;
    missingPictures.clear();
    const std::size_t stateAsked = Sent("gameState"), acks = Sent("gameWinSuccess");
    if (!SendFrame(c.event, c.body, 1.0)) return "the frame was never taken in";
    if (!missingPictures.empty()) return "asked for a picture the art lacks: " + missingPictures.front();
    if ((c.event == "gameWin" || c.event == "tournamentResult") && !WaitSent("gameWinSuccess", acks + 1))
      return "the end was not acknowledged";
    switch (c.expect) {
      case Expect::resync:
        if (!StepUntil([&] { return Sent("gameState") > stateAsked; }, 3s)) return "no resync";
        [[fallthrough]];
      case Expect::stays:
        if (c.scene == Scene::menu) return MenuIsSound();
        return MatchGoesOn(stateAsked);
      case Expect::ends:
        if (!InMatchScene() || !Shown(app->match.screen->ResultPanel())) return "no result shown";
        return {};
      case Expect::toMenu:
        if (!StepUntil([&] { return InMenuScene(); }, 5s)) return "the menu did not come";
        Settle(1.0);
        return MenuIsSound();
      case Expect::toMatch:
        if (!StepUntil([&] { return InMatchScene() && (Gm().cardDistributed || Sent("gameState") > stateAsked); }, 5s))
          return "the match did not come";
        Settle(1.0);
        return MatchGoesOn(stateAsked);
      case Expect::either:
        Settle(1.0);
        if (InMatchScene()) return MatchGoesOn(stateAsked);
        return MenuIsSound();
    }
    return {};
  }

  // A body short enough to read in a failure: its start and its end.
  static std::string Brief(const std::string& body) {
    return body.size() <= 400 ? body : body.substr(0, 200) + " ... " + body.substr(body.size() - 200);
  }
  // The scene's cases, or every `shards`-th of them from `shard` on.
  void RunTable(Scene scene, int shard = 0, int shards = 1) {
    int inScene = 0, ran = 0;
    for (const BadCase& c : Cases()) {
      if (c.scene != scene) continue;
      if (inScene++ % shards != shard) continue;
      ++ran;
      const std::string why = Run(c);
      EXPECT_EQ(why, "") << c.event << " " << (c.what.empty() ? "" : "(" + c.what + ") ")
                         << (c.body.empty() ? "<no body>" : Brief(c.body)) << " in the "
                         << (scene == Scene::match ? "match" : "menu")
                         << (c.type == GameType::tournament ? " of a tournament" : "") << ", expected " << Name(c.expect);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(inScene, 100);
    EXPECT_GT(ran, 0);
  }
};

// The match's table is the longest: four quarters, each its own test, so they run at once.
struct OnlineBadInputInTheMatch : OnlineBadInput, ::testing::WithParamInterface<int> {};
TEST_P(OnlineBadInputInTheMatch, EveryEventTakesBadBodiesAndTheMatchGoesOn) {
  CountReceived();
  RunTable(Scene::match, GetParam(), 4);
}
INSTANTIATE_TEST_SUITE_P(Quarters, OnlineBadInputInTheMatch, ::testing::Range(0, 4));

TEST_F(OnlineBadInput, EveryEventInTheMenuTakesBadBodiesAndLeavesAScreenWithAWayOut) {
  CountReceived();
  RunTable(Scene::menu);
  // And after all that, sound bodies still do what they say.
  EnterMenu();
  ASSERT_TRUE(SendFrame("coinsUpdate", R"({"coins":321,"badge":""})", 0.2));
  EXPECT_EQ(app->menus->GetText(UIGroupName::Home, "coins")->text, "321");
  ASSERT_TRUE(SendFrame("coinsUpdate", R"({"coins":"7","badge":5})", 0.2));
  EXPECT_EQ(app->menus->GetText(UIGroupName::Home, "coins")->text, "321") << "a coin figure that is not one is not shown";
  ASSERT_TRUE(SendFrame("tournamentResult", R"({"message":"Out","isWinner":true})", 0.2));
  EXPECT_EQ(app->menus->GetText(UIGroupName::Home, "coins")->text, "321") << "a prize that is not given is not shown";
  EnterMenu();
  ASSERT_TRUE(SendFrame("setLanguageSuccess", R"({"language":"sw"})", 0.2));
  EXPECT_EQ(PlayerState::gameLanguage(), GameLanguage::Swahili);
  EnterMenu();
  ASSERT_TRUE(SendFrame("gameRequest", R"({"roomId":"r1","message":"Baraka challenges you"})", 1.0));
  EXPECT_EQ(PopupText(Popups::SecondaryMessagePopup()), "Baraka challenges you");
  EnterMenu();
  ASSERT_TRUE(SendFrame("fixtureScreen", Fixture().dump(), 1.0));
  EXPECT_EQ(app->menus->currentPanel, UIGroupName::TournamentFixture);
  EnterMenu();
  ASSERT_TRUE(SendFrame("rejoin", R"({"matchId":"m1","joinLeftTime":30})", 0.2));
  EXPECT_TRUE(Shown(Popups::RejoinPopup()));
  EnterMenu();
  SocketController::isMatchMaking = true;
  ASSERT_TRUE(SendFrame("findMatchStatus", R"({"status":true,"userName":"Baraka"})", 1.0));
  EXPECT_EQ(app->menus->currentPanel, UIGroupName::MatchMaking);
  EXPECT_EQ(app->menus->GetText(UIGroupName::MatchMaking, "opponentUsername")->text, "Baraka");
}

TEST_F(OnlineBadInput, ATournamentPairingShowsTheTournamentHeadingInTheMenuAndAfterAFinishedMatch) {
  CountReceived();
  PlayerState::userName = "Amani";
  auto* ui = app->menus;
  auto text = [&](const char* key) { return app->menus->GetText(UIGroupName::MatchMaking, key)->text; };
  auto shownKey = [&](const char* key) { return Shown(app->menus->GetText(UIGroupName::MatchMaking, key)); };
  const std::string found = R"({"status":true,"userName":"Baraka","profileImage":"","avatar":"avatar5","badge":"gold"})";

  // In the menu, between rounds: the tournament's heading, both players, no way back.
  EnterMenu();
  GameInfo::gameType = GameType::tournament;
  HelperUtil::ShowSecondaryMessage("quitTournament");
  HelperUtil::ShowLoading();
  ASSERT_TRUE(SendFrame("findMatchStatus", found, 1.0));
  ui = app->menus;
  EXPECT_EQ(ui->currentPanel, UIGroupName::MatchMaking);
  EXPECT_TRUE(SocketController::isMatchMaking);
  EXPECT_EQ(text("heading"), L("tournament"));
  EXPECT_EQ(text("messageTxt"), L("playerFound"));
  EXPECT_EQ(text("myUsername"), "Amani");
  EXPECT_EQ(text("opponentUsername"), "Baraka");
  EXPECT_EQ(GameInfo::opponentBadge, "gold");
  EXPECT_FALSE(Shown(ui->GetButton(UIGroupName::MatchMaking, "back")));
  EXPECT_FALSE(shownKey("timerTxt"));
  EXPECT_FALSE(Shown(Popups::SecondaryMessagePopup()));
  EXPECT_FALSE(Shown(Popups::LoadingScreen()));

  // No pairing: the server's message, Home, matchmaking over.
  ASSERT_TRUE(SendFrame("findMatchStatus", R"({"status":false,"message":"The tournament is full"})", 1.0));
  EXPECT_EQ(app->menus->currentPanel, UIGroupName::Home);
  EXPECT_FALSE(SocketController::isMatchMaking);
  EXPECT_EQ(PopupText(Popups::SecondaryMessagePopup()), "The tournament is full");

  // From the match just won and waiting for the next round: the menu comes, with the pairing.
  EnterMatch(Start::plain);
  GameInfo::gameType = GameType::tournament;
  ASSERT_TRUE(SendFrame("roundWinner", R"({"winner":true,"points":70,"gameComplete":true,"gameWinner":"me","tournamentEnd":false})", 1.0));
  ASSERT_TRUE(Shown(app->match.screen->ResultPanel()));
  ASSERT_TRUE(SendFrame("findMatchStatus", found, 0.1));
  ASSERT_TRUE(StepUntil([&] { return InMenuScene() && app->menus->currentPanel == UIGroupName::MatchMaking; }, 5s));
  EXPECT_EQ(text("heading"), L("tournament"));
  EXPECT_EQ(text("opponentUsername"), "Baraka");
  EXPECT_TRUE(SocketController::isMatchMaking);

  // A Home press before the menu is up drops the step: Home, not MatchMaking.
  EnterMatch(Start::plain);
  GameInfo::gameType = GameType::tournament;
  const auto home = socket->onFindMatchStatus.Add([](const std::string&) { HelperUtil::screenToOpen = ScreenToOpen::home; });
  ASSERT_TRUE(SendFrame("findMatchStatus", found, 0.1));
  socket->onFindMatchStatus.Remove(home);
  ASSERT_TRUE(StepUntil([&] { return InMenuScene(); }, 5s));
  Settle(2.0);
  EXPECT_EQ(app->menus->currentPanel, UIGroupName::Home);
  EXPECT_FALSE(SocketController::isMatchMaking);
}

TEST_F(OnlineBadInput, TotalsAtTheEndsOfIntNeitherOverflowNorFall) {
  CountReceived();
  EnterMatch(Start::trickOnTable);
  ASSERT_TRUE(SendFrame("roundWinner", R"({"winner":true,"points":2147483647})", 1.0));
  EXPECT_EQ(Gm().Model().Score(TurnHandler::myTurn), 2147483647);
  EXPECT_EQ(app->match.screen->myPoints, 2147483647);
  // The next trick's total is out of step: the shown one stays and the state is asked for.
  const std::size_t asked = Sent("gameState");
  ASSERT_TRUE(SendFrame("selfMatchDetails", [] {
    json s = Snapshot(Start::trickOnTable);
    s["matchDetails"]["myPoints"] = 2147483647;
    s["matchDetails"]["opponentPoints"] = std::numeric_limits<int>::min();
    return s.dump();
  }(), 0.5));
  EXPECT_EQ(app->match.screen->opponentPoints, 0) << "a total is never negative";
  ASSERT_TRUE(SendFrame("roundWinner", R"({"winner":true,"points":-2147483648})", 1.0));
  EXPECT_EQ(Gm().Model().Score(TurnHandler::myTurn), 2147483647);
  EXPECT_TRUE(WaitSent("gameState", asked + 1));
  ASSERT_TRUE(SendFrame("selfMatchDetails", Snapshot(Start::trickOnTable).dump(), 0.5));
  ASSERT_TRUE(SendFrame("roundWinner", R"({"winner":false,"points":2147483647})", 1.0));
  EXPECT_EQ(app->match.screen->opponentPoints, 2147483647);
}

TEST(BadInputTable, NamesEveryEventTheControllerReceives) {
  std::vector<std::string> named;
  for (const EventSpec& spec : Specs()) named.push_back(spec.event);
#define TQ_NAMED(constant, wire, slot, handler, label) \
  EXPECT_NE(std::find(named.begin(), named.end(), wire), named.end()) << wire << " has no bad-input cases";
  TQ_SOCKET_RECEIVED_EVENTS(TQ_NAMED)
#undef TQ_NAMED
}
