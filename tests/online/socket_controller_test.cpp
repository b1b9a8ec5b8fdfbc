/*
 * Runs the socket controller in a real engine against a scripted Socket.IO peer and checks what
 * reaches the wire, the event slots, the popups, the scene and the session. The peer works in real
 * time while the game moves in stepped frames, so a test sends a command and then steps the engine
 * until its effect shows. A token has to be stored before waiting for the login, because the
 * channel stays shut without one. Session, player and matchmaking state is static and outlives a
 * fixture, so the set-up or the test itself puts it back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "engine/socketio_peer.h"
#include "online/SocketController.h"
#include "online/responses/match.h"
#include "online/responses/matchmaking.h"
#include "session/Session.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/SessionHooks.h"
#include "state/State.h"

using namespace std::chrono_literals;

namespace {
// The shell and a socket controller on the manual clock, against a plain Socket.IO peer.
struct ControllerFixture : ::testing::Test {
  // Shared with the engine and moved by StepUntil, so no game time passes between a test's own
  // statements.
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<AppContext> app;  // goes after the engine
  std::unique_ptr<engine::Engine> eng;
  std::unique_ptr<socketio_test::Peer> peer;

  void SetUp() override {
    // A fatal failure here makes gtest skip the test body but still call TearDown, which copes
    // because resetting an empty unique_ptr does nothing.
    if (auto missing = socketio_test::PeersMissing(); !missing.empty()) GTEST_FAIL() << missing;
    peer = std::make_unique<socketio_test::Peer>("4");
    ASSERT_GT(peer->Port(), 0);
    eng = std::make_unique<engine::Engine>(time);
    app = std::make_unique<AppContext>(*eng);
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library);
    HelperUtil::Create(load.library);
    // Both scenes must be known before a test can move between them; the 401 test goes from UI to
    // Game and is sent back.
    for (const char* scene : {SceneName::UI, SceneName::Game}) eng->Scenes().Register(scene, nullptr);
    eng->Scenes().LoadScene(SceneName::UI);
    eng->Step();
    // Player state and the login flag are static: the 401 test raises the flag, and a leftover
    // value would decide a later test's result.
    PlayerState::Reset();
    SessionHooks::loginAfterLogout = false;
  }
  void TearDown() override {
    // The engine, and with it the controller, goes while the peer still exists; app follows when
    // the fixture's members are destroyed.
    eng.reset();
    peer.reset();
  }

  // The delays are short on purpose: a retry would come within about 200 ms, so the quiet waits in
  // the tests are long enough to expose an unwanted one. The pointer is borrowed, since the
  // controller's node hangs in the engine's persistent root.
  SocketController* MakeController() {
    engine::SocketIoConfig cfg;
    cfg.url = peer->Url();
    cfg.reconnectionDelay = 100ms;
    cfg.reconnectionDelayMax = 200ms;
    return SocketController::Create(*app, cfg);
  }
  // Steps frames of 1/60 s of game time while real time passes for the network.
  bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    // The deadline uses the steady clock, not the manual one, because the network keeps real time.
    // Tests also pass a condition that is never true, which turns this into a fixed wait whose
    // false result they ignore.
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      // The clock moves before the step, so the frame sees its 1/60 s. Game time can outrun real
      // time: a 300 ms wait allows up to 150 frames with the 2 ms sleep, which is 2.5 s of game
      // time.
      time->Advance(1.0 / 60);
      eng->Step();
      // Tested after the step, so the condition sees what this very frame has changed.
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Counts the connections the peer has ever reported, closed ones included, so a reconnection
  // raises the number even if the earlier channel is gone.
  std::size_t Connections() {
    std::size_t n = 0;
    for (auto& l : peer->Lines())
      if (l["ev"] == "connection") ++n;
    return n;
  }
};
}  // namespace

TEST_F(ControllerFixture, OpensOnlyOnceATokenIsStoredAndSendsItAsTheHeader) {
  auto* c = MakeController();
  // Gives the controller 300 ms to connect without a token, so that the zero below means it held
  // back and not that it was still on its way.
  StepUntil([] { return false; }, 300ms);
  EXPECT_EQ(Connections(), 0u);
  EXPECT_FALSE(c->SocketLogIn());
  // The controller already exists at this point and is not told about the token; it has to notice
  // it in a later frame.
  session::SetAuthToken("Bearer first-token");
  ASSERT_TRUE(StepUntil([&] { return c->SocketLogIn(); }));
  // Waits for the peer's own line instead of reading the list at once, as the client's login and
  // the peer's report reach the test separately.
  auto conn = peer->WaitFor([](const nlohmann::json& j) { return j["ev"] == "connection"; }, 5s);
  ASSERT_TRUE(conn);
  EXPECT_EQ((*conn)["headers"]["x-access-token"], "Bearer first-token");
}

TEST_F(ControllerFixture, DispatchesEventsToTheirSlotsAndIgnoresUnknownOnes) {
  session::SetAuthToken("Bearer t");
  auto* c = MakeController();
  ASSERT_TRUE(StepUntil([&] { return c->SocketLogIn(); }));
  std::vector<std::string> seen;
  c->onGameTurn.Add([&](const std::string& body) { seen.push_back(body); });
  // The unknown event goes first on the same channel. Once gameTurn has arrived the unknown one
  // has been passed over, and seen[0] being the turn shows that it did not land in this slot.
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "noSuchEvent"}, {"body", {{"x", 1}}}}));
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "gameTurn"}, {"body", {{"turn", "u1"}}}}));
  ASSERT_TRUE(StepUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(nlohmann::json::parse(seen[0])["turn"], "u1");
  c->Emit(SocketSystem::GameState_SE, nlohmann::ordered_json{{"matchId", "m1"}});
  EXPECT_TRUE(peer->WaitFor([](const nlohmann::json& j) { return j.value("ev", "") == "event" && j.value("name", "") == "gameState"; }, 5s));
  // A request record goes out as its described body, keys in wire order.
  c->Emit(SocketSystem::RequestStatus_SE, halvorn::socket::responses::RequestStatusRequest{"room-1", true});
  auto sent = peer->WaitFor(
      [](const nlohmann::json& j) { return j.value("ev", "") == "event" && j.value("name", "") == "requestStatus"; },
      5s);
  ASSERT_TRUE(sent);
  // The args array holds what follows the event's name, so one record gives one element:
  // {"room-1", true} becomes roomId and status.
  EXPECT_EQ((*sent)["args"], nlohmann::json::parse(R"([{"roomId":"room-1","status":true}])"));
}

// The start record used to be read over the previous match's: a start that left out the
// opponent showed the last match's opponent, with the last match's cards.
TEST_F(ControllerFixture, EachMatchStartIsReadAfreshAndKeepsNothingOfTheLastMatch) {
  session::SetAuthToken("Bearer t");
  auto* c = MakeController();
  ASSERT_TRUE(StepUntil([&] { return c->SocketLogIn(); }));
  // Fills the fields checked after the second start, so that finding them empty there shows a
  // change and not a default.
  ASSERT_TRUE(peer->Command({{"cmd", "emit"},
                             {"event", "gameStart"},
                             {"body",
                              {{"matchId", "m1"},
                               {"turn", "me"},
                               {"bidRound", true},
                               {"cards", {{{"value", "H10"}}}},
                               {"opponentInfo", {{"_id", "o1"}, {"userName", "Ann"}}}}}}));
  ASSERT_TRUE(StepUntil([&] { return c->gameStartResponse.matchId == "m1"; }));
  ASSERT_EQ(c->gameStartResponse.opponentInfo.userName, "Ann");
  // Carries the match id alone; whatever else the record then holds could come only from the first
  // start.
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "gameStart"}, {"body", {{"matchId", "m2"}}}}));
  ASSERT_TRUE(StepUntil([&] { return c->gameStartResponse.matchId == "m2"; }));
  EXPECT_EQ(c->gameStartResponse.opponentInfo.userName, "");
  EXPECT_EQ(c->gameStartResponse.opponentInfo._id, "");
  EXPECT_TRUE(c->gameStartResponse.cards.empty());
  EXPECT_TRUE(c->gameStartResponse.turn.empty());
  EXPECT_FALSE(c->gameStartResponse.bidRound);
  // A body that is no object leaves the match's start as it was.
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "gameStart"}, {"body", nlohmann::json::array({1})}}));
  // Works as a marker: it is sent after the malformed start on the same channel, so when it
  // arrives the malformed one has had its turn.
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "gameTurn"}, {"body", {{"turn", "u1"}}}}));
  bool turned = false;
  c->onGameTurn.Add([&](const std::string&) { turned = true; });
  ASSERT_TRUE(StepUntil([&] { return turned; }));
  EXPECT_EQ(c->gameStartResponse.matchId, "m2");
}

TEST_F(ControllerFixture, Error401InAMatchEndsTheSession) {
  // Token, login type and name all start with values, since the checks below are that the 401
  // clears them.
  session::SetAuthToken("Bearer old");
  PlayerState::SetLoginType(LoginType::email);
  PlayerState::userName = "amina";
  auto* c = MakeController();
  ASSERT_TRUE(StepUntil([&] { return c->SocketLogIn(); }));
  eng->Scenes().LoadScene(SceneName::Game);
  eng->Step();
  ASSERT_EQ(GameState::CurrentScene(), GameScene::GamePlay);
  // Any value but home would do; it makes the reset to home visible.
  HelperUtil::screenToOpen = ScreenToOpen::tournamentFixture;
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "error"},
                             {"body", {{"status", 401}, {"message", "Session expired"}}}}));
  ASSERT_TRUE(StepUntil([] { return GameState::CurrentScene() == GameScene::UI_Scene; }));
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::home);
  EXPECT_TRUE(session::GetAuthToken().empty());
  EXPECT_EQ(PlayerState::loginType(), LoginType::None);
  EXPECT_TRUE(PlayerState::userName.empty());
  EXPECT_TRUE(SessionHooks::loginAfterLogout);
  engine::Node* popup = Popups::SecondaryMessagePopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->ActiveInHierarchy());
  EXPECT_EQ(popup->FindByKeyAs<engine::Text>("messageTextmesh")->text, "Session expired");
  // Closed for good: no reconnection with the revoked token.
  ASSERT_TRUE(StepUntil([&] { return !c->SocketLogIn(); }));
  // 500 ms is more than twice the longest reconnection delay of 200 ms, so a retry would have
  // shown up as a second connection.
  StepUntil([] { return false; }, 500ms);
  EXPECT_EQ(Connections(), 1u);

  // The next login opens the channel again with its own token; a further login does not.
  session::SetAuthToken("Bearer new");
  // Stands in for the login flow, which stores the token first: the channel opened here must carry
  // the new token in its header.
  c->OnLoginSucceeded();
  ASSERT_TRUE(StepUntil([&] { return c->SocketLogIn(); }));
  EXPECT_FALSE(SessionHooks::loginAfterLogout);
  auto second = peer->WaitFor(
      [](const nlohmann::json& j) { return j.value("ev", "") == "connection" && j["headers"].value("x-access-token", "") == "Bearer new"; },
      5s);
  EXPECT_TRUE(second);
  // The channel is already open, so this call must leave it alone. The total stays at two: the
  // first connection and the one after the new login.
  c->OnLoginSucceeded();
  StepUntil([] { return false; }, 300ms);
  EXPECT_EQ(Connections(), 2u);
}

TEST_F(ControllerFixture, ARefusalGoesToTheRequestWhoseIdItCarriesAndAnyOtherIsOnlyTold) {
  session::SetAuthToken("Bearer t");
  auto* c = MakeController();
  ASSERT_TRUE(StepUntil([&] { return c->SocketLogIn(); }));
  std::vector<std::string> chat, match;
  // Request returns the id it put into the body, and the handler waits under that id. Its result
  // says whether the refusal was dealt with: true keeps the general notice away, false lets it
  // appear.
  const std::string chatId = c->Request(SocketSystem::Chat_SE, halvorn::socket::responses::ChatRequest{"e1"},
                                        [&](const SocketRefusal& r) { chat.push_back(r.message); return true; });
  const std::string matchId = c->Request(SocketSystem::RandomMatch_SE, halvorn::socket::responses::RandomMatchRequest{50},
                                         [&](const SocketRefusal& r) { match.push_back(r.message); return true; });
  EXPECT_NE(chatId, matchId);
  auto sent = peer->WaitFor(
      [](const nlohmann::json& j) { return j.value("ev", "") == "event" && j.value("name", "") == "randomMatch"; }, 5s);
  ASSERT_TRUE(sent);
  // The id travels beside the record's own fields: RandomMatchRequest{50} goes out with coins 50
  // and a requestId.
  EXPECT_EQ((*sent)["args"][0]["coins"], 50);
  EXPECT_EQ((*sent)["args"][0]["requestId"], matchId);
  // Waiting for an opponent: an error that answers no request ends nothing on a guess.
  SocketController::isMatchMaking = true;

  // The expected lists are running totals over the rows, not what a single row adds.
  struct Case {
    const char* name;
    nlohmann::json body;
    std::vector<std::string> chat, match;  // what each sender has heard after it
    std::string popup;                     // the general notice, empty for none
  };
  // The order of the rows matters. The first uses up matchId, so the second finds no request
  // waiting and its text goes to the general notice. The chat request stays open through five rows
  // and is answered by the last, where its list gets its first entry.
  const std::vector<Case> cases = {
      {"the queue's refusal", {{"status", 400}, {"message", "Short of coins"}, {"requestId", matchId}}, {}, {"Short of coins"}, ""},
      {"the same id again: already answered", {{"status", 400}, {"message", "Again"}, {"requestId", matchId}}, {}, {"Short of coins"}, "Again"},
      {"an id this client never sent", {{"status", 400}, {"message", "Whose?"}, {"requestId", "q999"}}, {}, {"Short of coins"}, "Whose?"},
      {"no id: a warning", {{"status", 429}, {"message", "Slow down"}}, {}, {"Short of coins"}, "Slow down"},
      {"an id that is no text", {{"status", 400}, {"message", "Odd"}, {"requestId", 7}}, {}, {"Short of coins"}, "Odd"},
      {"the emoji's refusal", {{"status", 400}, {"message", "Too fast"}, {"requestId", chatId}}, {"Too fast"}, {"Short of coins"}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Takes down the notice of the previous row; otherwise a row that expects none would still
    // find it showing.
    HelperUtil::HideSecondaryMessage();
    eng->Step();
    ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "error"}, {"body", k.body}}));
    // A marker after it: once that is in, the error has been handled.
    bool marked = false;
    auto mark = c->onGameTurn.Add([&](const std::string&) { marked = true; });
    ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "gameTurn"}, {"body", {{"turn", "u1"}}}}));
    ASSERT_TRUE(StepUntil([&] { return marked; }));
    // The handler refers to this round's local flag, so it must be gone before the round ends and
    // the flag with it.
    c->onGameTurn.Remove(mark);
    EXPECT_EQ(chat, k.chat);
    EXPECT_EQ(match, k.match);
    engine::Node* popup = Popups::SecondaryMessagePopup();
    // The popup is null until a first message has been shown, which counts as no notice.
    const bool shown = popup && popup->ActiveInHierarchy();
    EXPECT_EQ(shown ? popup->FindByKeyAs<engine::Text>("messageTextmesh")->text : std::string(), k.popup);
  }
  // None of the six errors may end the search for an opponent, not even the refusal of the match
  // request itself, whose handler leaves the flag alone.
  EXPECT_TRUE(SocketController::isMatchMaking);
  // Two requests were sent and two rows named them, the first and the last, so nothing is left
  // waiting.
  EXPECT_EQ(c->AwaitingAnswer(), 0u);

  // A sender that is gone leaves its refusal to the general notice; an ended session is
  // everyone's, whatever request it names.
  HelperUtil::HideSecondaryMessage();
  int heard = 0;
  // The handler is called and counted, but its false hands the text on, so both the count and the
  // notice are expected.
  const std::string gone = c->Request(SocketSystem::Chat_SE, halvorn::socket::responses::ChatRequest{"e1"},
                                      [&](const SocketRefusal&) { ++heard; return false; });
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "error"}, {"body", {{"status", 400}, {"message", "Nobody"}, {"requestId", gone}}}}));
  ASSERT_TRUE(StepUntil([] { return Popups::SecondaryMessagePopup() && Popups::SecondaryMessagePopup()->ActiveInHierarchy(); }));
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(Popups::SecondaryMessagePopup()->FindByKeyAs<engine::Text>("messageTextmesh")->text, "Nobody");
  const std::string last = c->Request(SocketSystem::Chat_SE, halvorn::socket::responses::ChatRequest{"e1"},
                                      [&](const SocketRefusal&) { ++heard; return true; });
  // Names a request that is still waiting, yet its handler must not run: heard stays at 1 while
  // the token is cleared.
  ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", "error"}, {"body", {{"status", 401}, {"message", "Session expired"}, {"requestId", last}}}}));
  ASSERT_TRUE(StepUntil([] { return session::GetAuthToken().empty(); }));
  EXPECT_EQ(heard, 1);
  // The channel closed: nothing it sent can be answered now.
  ASSERT_TRUE(StepUntil([&] { return !c->SocketLogIn(); }));
  EXPECT_EQ(c->AwaitingAnswer(), 0u);
  // The flag is static and would otherwise still say that a search is on when the next test
  // starts.
  SocketController::isMatchMaking = false;
}

TEST_F(ControllerFixture, TransportErrorsAreOnlyLoggedAndASecondControllerDestroysItself) {
  // Builds its own settings because MakeController would point at the running peer.
  engine::SocketIoConfig cfg;
  cfg.url = "ws://127.0.0.1:1/socket.io/?EIO=3&transport=websocket";  // nothing listens there
  cfg.reconnectionDelay = 50ms;
  cfg.reconnectionDelayMax = 50ms;
  session::SetAuthToken("Bearer t");
  auto* c = SocketController::Create(*app, cfg);
  // With 50 ms between tries, 400 ms leaves room for several failed ones, and still no popup may
  // have been created.
  StepUntil([] { return false; }, 400ms);
  EXPECT_EQ(Popups::SecondaryMessagePopup(), nullptr);
  // The second call returns the first controller; the step after it lets the surplus node's
  // destruction take effect before the nodes are counted.
  EXPECT_EQ(SocketController::Create(*app, cfg), c);
  eng->Step();
  int controllers = 0;
  for (auto& n : eng->Scenes().PersistentRoot()->Children())
    if (n->name == "SocketController") ++controllers;
  EXPECT_EQ(controllers, 1);
}
