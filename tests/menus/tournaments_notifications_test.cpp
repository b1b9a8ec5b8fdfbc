// The tournament screens and the notifications list on the real menu scene, against a
// recording backend on loopback, with the tournament events from a scripted Socket.IO peer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/RestAPIManager.h"
#include "configuration/GameLibrary.h"
#include "configuration/GameMessages.h"
#include "configuration/TimeFormat.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/RecyclingList.h"
#include "engine/socketio_peer.h"
#include "menus/MenuScene.h"
#include "menus/TournamentRows.h"
#include "menus/NotificationsScreen.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "session/Session.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/SessionHooks.h"
#include "shell/TextWidgets.h"
#include "state/State.h"
#include "support/RecordingServer.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// 2026-12-24 22:30 UTC, which is already the 25th at UTC+3.
constexpr std::int64_t kNow = 1798151400;

// Sets the process time zone for one scope and puts the former one back in the destructor, so a
// test's local times do not depend on the machine it runs on. The environment is shared by the
// whole process, so objects of this type must nest, the last one made going first.
struct TimeZone {
  explicit TimeZone(const char* tz) {
    // The old value is copied into a string before setenv, because the pointer from getenv may not
    // outlive the change. The flag tells a variable that was unset from one that was set to an
    // empty text.
    if (const char* old = getenv("TZ")) saved = old, had = true;
    setenv("TZ", tz, 1);
    // The C library reads TZ again here; without this call local time conversions could go on
    // using the zone they had already loaded.
    tzset();
  }
  ~TimeZone() {
    if (had) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::string saved;
  bool had = false;
};

// Runs the real menu scene with a clock the test moves by hand and a backend on loopback. SetUp
// leaves Home showing with no popups. A test then fills routes, taps, steps frames and reads back
// what the screen shows and what the server recorded. Tests that need socket events call Connect
// first.
struct MenuBackend : ::testing::Test {
  // POSIX writes the offset with the sign turned round, so "EAT-3" is three hours ahead of UTC. As
  // the first member it is set before the others are built and restored after they are gone.
  TimeZone zone{"EAT-3"};
  std::shared_ptr<engine::ManualTimeSource> time =
      std::make_shared<engine::ManualTimeSource>(std::chrono::system_clock::time_point(std::chrono::seconds(kNow)));
  std::unique_ptr<tests::RecordingServer> server;
  std::unique_ptr<socketio_test::Peer> peer;
  std::unique_ptr<AppContext> app;  // goes after the engine
  std::unique_ptr<engine::Engine> eng;
  // Maps the end of a request path to the function that answers it. It is looked up at each
  // request, so a test can add or replace a route after SetUp. The keys are tried in sorted order
  // and the first that fits wins, so no key should be the end of another.
  std::map<std::string, std::function<tests::ScriptedReply(const tests::RecordedRequest&)>> routes;
  // Points into the loaded menu scene and does not own it. After the scene is loaded again it must
  // be read anew from app->menus.
  UIManager* ui = nullptr;
  SocketController* socket = nullptr;

  static tests::ScriptedReply Json(const json& body, int status = 200) {
    tests::ScriptedReply r;
    r.status = status;
    r.body = body.dump();
    return r;
  }

  void SetUp() override {
    server = std::make_unique<tests::RecordingServer>();
    // A path without a route gets a successful answer with empty data, so a test scripts just the
    // calls it is about and the rest of the menus' traffic does not fail.
    server->SetResponder([this](const tests::RecordedRequest& req) -> std::optional<tests::ScriptedReply> {
      for (auto& [path, route] : routes)
        if (req.path.ends_with(path)) return route(req);
      return Json({{"success", true}, {"message", ""}, {"data", json::object()}});
    });
    eng = std::make_unique<engine::Engine>(time);
    app = std::make_unique<AppContext>(*eng);
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library);
    // The server's address has to be in the library before the library is handed on and the REST
    // manager is created, so that requests go to loopback and not to the address in the asset
    // file.
    load.library->_fetchedRestAPIURL = server->BaseUrl();
    HelperUtil::Create(load.library);
    shell::RegisterTemplateComponents();
    // Player, session and matchmaking state is static and outlives a fixture object, so it is set
    // to known values here and does not depend on which test ran before.
    PlayerState::Reset();
    PlayerState::SetGameLanguage(GameLanguage::English);
    PlayerState::Id = "me";
    SessionHooks::loginAfterLogout = false;
    HelperUtil::screenToOpen = ScreenToOpen::home;
    SocketController::isMatchMaking = false;
    RestAPIManager::reachabilityOverride = [] { return true; };
    RestAPIManager::Create(*app);
    UIManager::strictRegistry = false;
    menus::RegisterMenuScene(eng->Scenes(), *app);
    eng->Scenes().Register(SceneName::Game, nullptr);
    eng->Scenes().LoadScene(SceneName::UI);
    // The scene is stepped once before app->menus is read; the assertion below then stops the
    // set-up if no menus came of it.
    eng->Step();
    ui = app->menus;
    ASSERT_NE(ui, nullptr);
    // Requests made while the menus start are let finish first. Their answers could open a message
    // or loading overlay, so hiding these any earlier could leave one over Home.
    Settle();
    HelperUtil::HideMessage();
    HelperUtil::HideSecondaryMessage();
    HelperUtil::HideSecondaryLoading();
    HelperUtil::HideLoading();
    ui->ActivatePanel(UIGroupName::Home);
  }
  void TearDown() override {
    // The engine goes first, while the server and the peer its scene may still talk to exist. The
    // app context is left to the member destructors, which run after this.
    eng.reset();
    peer.reset();
    server.reset();
    RestAPIManager::reachabilityOverride = nullptr;
    SocketController::isMatchMaking = false;
    GameInfo::gameMode = GameMode::none;
    GameInfo::gameType = GameType::none;
  }

  // Starts the scripted peer and logs the socket in. If something the peer needs is not installed,
  // the test fails with the text that says what is missing.
  void Connect() {
    if (auto missing = socketio_test::PeersMissing(); !missing.empty()) GTEST_FAIL() << missing;
    peer = std::make_unique<socketio_test::Peer>("4");
    ASSERT_GT(peer->Port(), 0);
    // The token is in place before the socket is created and logs in, so the login runs as a
    // signed-in player's.
    session::SetAuthToken("Bearer t");
    engine::SocketIoConfig cfg;
    cfg.url = peer->Url();
    socket = SocketController::Create(*app, cfg);
    ASSERT_TRUE(StepUntil([&] { return socket->SocketLogIn(); }));
  }
  // Moves the manual clock, then runs one frame. The step of 1/32 s is exact in binary, so loops
  // that add it up have no rounding drift: 32 frames are exactly one second.
  void Frame(double seconds = 1.0 / 32) {
    time->Advance(seconds);
    eng->Step();
  }
  // Steps frames until the condition holds. The limit counts real time, while the game's clock
  // gains 1/32 s per frame however fast the frames run, so a long wait can also set off game
  // timers. A condition that holds at the start costs no frame.
  bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
      std::this_thread::sleep_for(200us);
    }
    return true;
  }
  // Waits for the REST calls under way, and returns at once if none is pending. Work that starts a
  // call in a later frame needs a Frame before this. A missing REST manager counts as settled.
  bool Settle() {
    return StepUntil([&] { return !app->rest || app->rest->PendingRequests() == 0; });
  }
  // Presses a button found by screen and key, then runs a frame before settling, so that a request
  // started in that frame is waited for too. Buttons inside list rows share their keys, so tests
  // tap those through the row node instead.
  void Tap(const char* screen, const char* key) {
    auto* b = ui->GetButton(screen, key);
    ASSERT_NE(b, nullptr) << screen << "/" << key;
    b->Tap();
    Frame();
    Settle();
  }
  // A screen counts as shown when it and its parents are active, unlike ActiveKey, which reads a
  // node's own flag.
  bool Shown(const char* screen) {
    auto* s = ui->registry.Screen(screen);
    return s && s->ActiveInHierarchy();
  }
  // Gives copies of the matching requests in the order the server lists them, so the size is a
  // call count and an index picks the nth call.
  std::vector<tests::RecordedRequest> Sent(const std::string& path) {
    std::vector<tests::RecordedRequest> out;
    for (auto& r : server->Requests())
      if (r.path.ends_with(path)) out.push_back(r);
    return out;
  }
  static std::string Field(const tests::RecordedRequest& r, const std::string& name) {
    for (auto& [k, v] : r.form)
      if (k == name) return v;
    // Differs from an empty text, so a field that was sent empty is not mistaken for one that was
    // not sent.
    return "<none>";
  }
  static std::string Popup(engine::Node* popup) {
    // A hidden popup reads as empty text even if an old message is still in its label, so a
    // comparison with a message also proves that the popup is up.
    if (!popup || !popup->ActiveInHierarchy()) return {};
    auto* t = popup->FindByKeyAs<engine::Text>("messageTextmesh");
    return t ? t->text : std::string();
  }
  std::string L(const char* key) {
    // A key without an English text gives the key itself.
    return HelperUtil::GameLibrary().GetLocalizedValue(GameLanguage::English, key).value_or(key);
  }
  // Collects the live rows of a list. Nodes already marked destroyed can still be among the
  // children after a redraw and are left out. The pointers are good until the next redraw, so
  // tests call this again after a list is fetched.
  std::vector<engine::Node*> Rows(const char* screen, const char* container) {
    std::vector<engine::Node*> rows;
    if (auto* c = ui->GetTransform(screen, container))
      for (auto& r : c->Children())
        if (!r->IsDestroyed()) rows.push_back(r.get());
    return rows;
  }
  static std::string TextOf(engine::Node* row, const char* key) {
    auto* t = row ? row->FindByKeyAs<engine::Text>(key) : nullptr;
    return t ? t->text : "<none>";
  }
  static bool ActiveKey(engine::Node* row, const char* key) {
    auto* n = row ? row->FindByKey(key) : nullptr;
    return n && n->ActiveSelf();
  }
  // Events the client sent to the peer.
  std::size_t Emitted(const std::string& name) {
    std::size_t n = 0;
    for (auto& l : peer->Lines())
      if (l.value("ev", "") == "event" && l.value("name", "") == name) ++n;
    return n;
  }
  // Gives the arguments of the latest event of that name, or a null value if none was sent;
  // callers wait on Emitted first.
  json LastEmitted(const std::string& name) {
    json last;
    for (auto& l : peer->Lines())
      if (l.value("ev", "") == "event" && l.value("name", "") == name) last = l["args"];
    return last;
  }
  // Sends an event from the peer and gives it 200 frames, at least 200 ms of real time and 6.25 s
  // on the game's clock. The count is fixed because some events are expected to change nothing,
  // which leaves no condition to wait for.
  void Push(const char* event, const json& body) {
    ASSERT_TRUE(peer->Command({{"cmd", "emit"}, {"event", event}, {"body", body}}));
    // The body arrives in real time; its handler runs in a frame.
    for (int i = 0; i < 200; ++i) {
      Frame();
      std::this_thread::sleep_for(1ms);
    }
    Settle();
  }
};

// A tournament row as the backend sends it, with 8 places and a fee of 50 coins. With the default
// of 3 players the row's count reads "3/8".
json Tournament(const char* id, const char* when, bool registered, bool canJoin, bool canSpectate, int players = 3) {
  return {{"_id", id},          {"name", std::string("Cup ") + id},
          {"dateTime", when},   {"totalPlayers", 8},
          {"winningAmount", 0}, {"winnerAmount", 700},
          {"runnerAmount", 300}, {"isBlock", false},
          {"isSelfRegistered", registered}, {"players", players},
          {"registerCoins", 50}, {"canJoin", canJoin},
          {"canSpectate", canSpectate}};
}

// A fixture row. The name is long on purpose of the check on shortening: "player_x_long_name" has
// to show as "player_...".
json Player(const char* id, int rank, const char* status) {
  return {{"_id", id}, {"userName", std::string("player_") + id + "_long_name"}, {"profileImage", ""},
          {"avatar", ""}, {"rank", rank}, {"totalWins", rank == 1 ? 2 : 0}, {"badge", "gold"},
          {"status", {{"message", status}, {"icon", "waiting"}}}};
}

}  // namespace

TEST(StartTimes, IsoAndUsFormsReadAndShowInLocalTime) {
  TimeZone zone{"EAT-3"};
  struct Case {
    const char* text;
    // No value means that the text must be refused, not read as some nearby date.
    std::optional<std::int64_t> utc;
  } cases[] = {
      {"2026-12-24T20:00:00.000Z", kNow - 9000},
      {"2026-12-24T20:00:00Z", kNow - 9000},
      {"2026-12-24T23:00:00+03:00", kNow - 9000},
      {"2026-12-24 20:00", kNow - 9000},
      {"12/24/2026 11:00:00 PM", kNow - 9000},  // the US form is the device's local time
      {"12/24/2026 23:00", kNow - 9000},
      {"2026-02-30T10:00:00Z", std::nullopt},
      {"13/24/2026 1:00:00 PM", std::nullopt},
      {"12/24/2026 13:00:00 PM", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  // The three ISO forms with a zone and the zoneless ISO form name the same moment, 22:30 minus
  // 2:30, so 20:00 UTC. The US form gives 23:00 at UTC+3, the same moment again. February 30th and
  // month 13 are refused and not rolled over.
  for (const Case& c : cases) EXPECT_EQ(TimeFormat::ParseDateTime(c.text), c.utc) << c.text;

  // 20:00 UTC on the 24th is 23:00 local on the 24th; "now" is already the 25th locally.
  auto shown = TimeFormat::ToLocal(kNow - 9000, kNow);
  EXPECT_EQ(shown.usText, "12/24/2026 11:00:00 PM");
  EXPECT_EQ(shown.clock24, "23:00");
  // 23:30 UTC is half past two in the morning at UTC+3, and the 24-hour clock keeps the leading
  // zero.
  EXPECT_EQ(TimeFormat::ToLocal(kNow + 3600, kNow).clock24, "02:30");
  EXPECT_EQ(shown.date, "24/12/2026");
  // The day is compared on the local calendar. Now is 01:30 on the 25th, so a start two and a half
  // hours earlier, at 23:00, is already yesterday, although both fall on the 24th in UTC.
  EXPECT_FALSE(shown.today);
  EXPECT_TRUE(TimeFormat::ToLocal(kNow + 3600, kNow).today);
  EXPECT_EQ(TimeFormat::ConvertTimeTo12HourFormat(TimeFormat::ToLocal(kNow + 3600, kNow).usText), "2:30 AM");
}

TEST_F(MenuBackend, TheListShowsRowsInLocalTimeAndRegistersThroughTheTerms) {
  // The backend's balance: each registration takes 50 and answers with what is left, so 950 and
  // then 900 on Home show that the figure comes from the answer.
  int coins = 1000;
  // Row a is registered but not open yet, row b can be joined and watched, and row c is neither
  // registered nor open and gives its start in the US form.
  routes["tournament-list"] = [](const tests::RecordedRequest&) {
    return Json({{"success", true}, {"message", ""},
                 {"data", {{"tournamentList", json::array({
                     Tournament("a", "2026-12-24T23:30:00.000Z", true, false, false),   // 02:30 local, today
                     Tournament("b", "2026-12-24T20:00:00.000Z", true, true, true),     // started: join and spectate
                     Tournament("c", "12/26/2026 9:15:00 AM", false, false, false),
                 })}}}});
  };
  routes["register-tournament"] = [&](const tests::RecordedRequest&) {
    coins -= 50;
    return Json({{"success", true}, {"message", "registered"}, {"data", {{"coins", coins}, {"badge", "silver"}}}});
  };
  Tap(UIGroupName::Home, "tournament");
  ASSERT_TRUE(Shown(UIGroupName::Tournament));
  auto rows = Rows(UIGroupName::Tournament, "tournamentsContent");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(ui->tournamentEntries.size(), 3u);
  // Stacked from the top, one row height apart.
  EXPECT_EQ(rows[1]->localPosition.y - rows[0]->localPosition.y, -rows[0]->size.y);
  // 23:30 UTC on the 24th is 2:30 on the 25th at UTC+3, the local "today", so the row shows that
  // word in place of a date.
  EXPECT_EQ(TextOf(rows[0], "startDateTime"), L("start") + " 2:30 AM, " + L("today"));
  EXPECT_EQ(TextOf(rows[1], "startDateTime"), L("start") + " 11:00 PM, 24/12/2026");
  // The US form is already local time, so 9:15 stays 9:15 with no three hours added.
  EXPECT_EQ(TextOf(rows[2], "startDateTime"), L("start") + " 9:15 AM, 26/12/2026");
  // In Swahili the same start reads on the 24-hour clock: "AM" and "PM" are English words.
  GameMessages::SetLanguageSource([] { return GameLanguage::Swahili; });
  ASSERT_NE(rows[0]->GetComponent<TournamentEntry>(), nullptr);
  // The row's text is made when the time is set, so it is set again to be worded in the language
  // just chosen.
  rows[0]->GetComponent<TournamentEntry>()->SetDateTime("2026-12-24T23:30:00.000Z");
  const std::string swahiliStart = TextOf(rows[0], "startDateTime");
  // The language source is global: it is put back before the checks so that a failure there, or a
  // later test, does not run in Swahili.
  GameMessages::SetLanguageSource(nullptr);
  EXPECT_NE(swahiliStart.find(" 02:30, "), std::string::npos) << swahiliStart;
  EXPECT_EQ(swahiliStart.find("AM"), std::string::npos) << swahiliStart;
  EXPECT_EQ(TextOf(rows[0], "playerCount"), L("players") + ": 3/8");
  // Register only while neither joinable nor spectatable; both of those show together.
  EXPECT_TRUE(ActiveKey(rows[0], "registerButton"));
  EXPECT_FALSE(ActiveKey(rows[1], "registerButton"));
  EXPECT_TRUE(ActiveKey(rows[1], "joinButton"));
  EXPECT_TRUE(ActiveKey(rows[1], "spectateButton"));
  EXPECT_EQ(Sent("tournament-list").size(), 1u);

  // Not registered: the terms first; "proceed" with the toggle off keeps the overlay.
  auto* terms = ui->GetGameObject(UIGroupName::Tournament, "tournamentTerms");
  // Row c is the one the player is not registered for, so this press opens the terms and sends
  // nothing yet.
  rows[2]->FindByKeyAs<engine::Button>("registerButton")->Tap();
  Frame();
  ASSERT_TRUE(terms->ActiveSelf());
  Tap(UIGroupName::EnterTournament, "proceed");
  EXPECT_EQ(Popup(Popups::MessagePopup()), L("acceptTournamentRules"));
  EXPECT_TRUE(terms->ActiveSelf());
  EXPECT_TRUE(Sent("register-tournament").empty());
  HelperUtil::HideMessage();
  // With the toggle on, the same button closes the overlay and sends the registration for the
  // tournament whose row was pressed.
  ui->GetToggle(UIGroupName::EnterTournament, "terms")->SetIsOn(true);
  Tap(UIGroupName::EnterTournament, "proceed");
  EXPECT_FALSE(terms->ActiveSelf());
  ASSERT_EQ(Sent("register-tournament").size(), 1u);
  EXPECT_EQ(Field(Sent("register-tournament")[0], "tournamentId"), "c");
  EXPECT_EQ(ui->GetText(UIGroupName::Home, "coins")->text, "950");
  EXPECT_EQ(PlayerState::badge, "silver");
  EXPECT_EQ(Sent("tournament-list").size(), 2u) << "the list is fetched again";
  EXPECT_TRUE(Shown(UIGroupName::Tournament));

  // Registered: pressed again, the call goes at once, without the terms.
  rows = Rows(UIGroupName::Tournament, "tournamentsContent");
  // Row a came from the backend as registered, which is what lets this press skip the terms.
  rows[0]->FindByKeyAs<engine::Button>("registerButton")->Tap();
  Frame();
  Settle();
  EXPECT_FALSE(terms->ActiveSelf());
  ASSERT_EQ(Sent("register-tournament").size(), 2u);
  EXPECT_EQ(Field(Sent("register-tournament")[1], "tournamentId"), "a");
  EXPECT_EQ(ui->GetText(UIGroupName::Home, "coins")->text, "900");
}

TEST_F(MenuBackend, TournamentEventsUpdateRowsTheFixtureAndEndWithOneAcknowledgedResult) {
  Connect();
  routes["tournament-list"] = [](const tests::RecordedRequest&) {
    return Json({{"success", true}, {"message", ""},
                 {"data", {{"tournamentList", json::array({Tournament("a", "2026-12-24T23:30:00Z", true, false, false),
                                                           Tournament("b", "2026-12-24T23:45:00Z", true, false, false)})}}}});
  };
  Tap(UIGroupName::Home, "tournament");
  auto rows = Rows(UIGroupName::Tournament, "tournamentsContent");
  ASSERT_EQ(rows.size(), 2u);
  Push("registeredUsers", {{"tournament", "b"}, {"playersCount", 4}});
  // An id that is not in the list must leave the rows as they are; the counts below stay at 3 and
  // 4.
  Push("registeredUsers", {{"tournament", "zzz"}, {"playersCount", 7}});
  EXPECT_EQ(TextOf(rows[0], "playerCount"), L("players") + ": 3/8");
  EXPECT_EQ(TextOf(rows[1], "playerCount"), L("players") + ": 4/8");
  // Several ids can come in one event: a is in the list and turns joinable, while zzz matches no
  // row and b, which is not named, keeps its register button.
  Push("tournamentStart", {{"tournamentIds", {"a", "zzz"}}});
  EXPECT_TRUE(ActiveKey(rows[0], "joinButton"));
  EXPECT_FALSE(ActiveKey(rows[0], "registerButton"));
  EXPECT_TRUE(ActiveKey(rows[1], "registerButton"));
  // Counted just before the event, so the check is on the one fetch that the event causes.
  const auto lists = Sent("tournament-list").size();
  Push("screenRefresh", json::object());
  EXPECT_EQ(Sent("tournament-list").size(), lists + 1);

  // Join: the tournament's match request.
  rows = Rows(UIGroupName::Tournament, "tournamentsContent");
  // The refreshed list draws row a from the route's answer, where it cannot be joined. The buttons
  // are switched by hand so that the join press can be tested.
  rows[0]->FindByKeyAs<engine::Button>("registerButton")->SetActive(false);
  rows[0]->FindByKeyAs<engine::Button>("joinButton")->SetActive(true);
  rows[0]->FindByKeyAs<engine::Button>("joinButton")->Tap();
  ASSERT_TRUE(StepUntil([&] { return Emitted("randomMatch") == 1; }));
  // The request may be refused: it carries an id for the refusal to name.
  json join = LastEmitted("randomMatch");
  ASSERT_TRUE(join.is_array() && !join.empty() && join[0].is_object());
  EXPECT_FALSE(join[0].value("requestId", "").empty());
  // The id differs from one request to the next, so it is checked for being there and then
  // removed. The comparison of the rest shows that nothing else was sent.
  join[0].erase("requestId");
  EXPECT_EQ(join, json::parse(R"([{"tournament":"a"}])"));
  EXPECT_EQ(GameInfo::TournamentID, "a");
  EXPECT_EQ(GameInfo::gameType, GameType::tournament);

  // The fixture: rank from the server, the player's own row fixed and "waiting".
  json fixture = {{"tournament", {{"_id", "a"}, {"name", "Cup a"}, {"totalPlayers", 4}, {"winningAmount", 900}, {"joinedPlayers", 4}}},
                  {"fixture", json::array({Player("x", 1, "Playing"), Player("me", 2, "Playing"), Player("y", 3, "Out")})}};
  Push("fixtureScreen", fixture);
  ASSERT_TRUE(Shown(UIGroupName::TournamentFixture));
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::tournamentFixture);
  auto players = Rows(UIGroupName::TournamentFixture, "playersContent");
  // Three players came, but the player's own entry goes to the fixed row and not into the list,
  // which leaves x and y.
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(TextOf(players[0], "rank"), "#1");
  EXPECT_EQ(TextOf(players[1], "rank"), "#3");
  EXPECT_EQ(TextOf(players[1], "playerStatusTxt"), "Out");
  EXPECT_EQ(TextOf(players[0], "userNameTxt"), "player_...");
  auto* own = ui->GetGameObject(UIGroupName::TournamentFixture, "myPlayerEntry");
  ASSERT_TRUE(own->ActiveSelf());
  EXPECT_EQ(TextOf(own, "rank"), "#2");
  // The server said "Playing" for this player; the own row shows the waiting text instead.
  EXPECT_EQ(TextOf(own, "playerStatusTxt"), L("waiting"));
  EXPECT_EQ(ui->GetText(UIGroupName::TournamentFixture, "players")->text, L("players") + ": 4/4");

  // A fixture without the player hides the own row.
  fixture["fixture"] = json::array({Player("x", 1, "Playing"), Player("y", 2, "Playing")});
  Push("fixtureScreen", fixture);
  EXPECT_FALSE(own->ActiveSelf());
  EXPECT_EQ(Rows(UIGroupName::TournamentFixture, "playersContent").size(), 2u);

  // While matchmaking, a fixture changes only the screen to open.
  SocketController::isMatchMaking = true;
  ui->ActivatePanel(UIGroupName::MatchMaking);
  // Set to something else first, so that the check below sees the event make the change.
  HelperUtil::screenToOpen = ScreenToOpen::tournamentMatchmaking;
  Push("fixtureScreen", fixture);
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::tournamentFixture);
  EXPECT_TRUE(Shown(UIGroupName::MatchMaking));

  // The result: the winner's coins on Home, the popup, Home; acknowledged once.
  Push("tournamentResult", {{"message", "You won the tournament"}, {"isWinner", true}, {"winCoins", 1650}});
  EXPECT_TRUE(Shown(UIGroupName::Home));
  EXPECT_EQ(ui->GetText(UIGroupName::Home, "coins")->text, "1650");
  EXPECT_EQ(Popup(Popups::SecondaryMessagePopup()), "You won the tournament");
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::home);
  ASSERT_TRUE(StepUntil([&] { return Emitted("gameWinSuccess") == 1; }));
  // A mark that the next result must leave alone: a lost tournament carries 0 coins, and writing
  // those would replace the 10.
  ui->SetText(UIGroupName::Home, "coins", "10");
  Push("tournamentResult", {{"message", "Better luck"}, {"isWinner", false}, {"winCoins", 0}});
  // Two in all, one acknowledgement for each of the two results.
  ASSERT_TRUE(StepUntil([&] { return Emitted("gameWinSuccess") == 2; }));
  EXPECT_EQ(ui->GetText(UIGroupName::Home, "coins")->text, "10");
}

TEST_F(MenuBackend, TheLaterOfFixtureAndMatchmakingWinsAndTheOtherStepIsDropped) {
  Connect();
  GameInfo::gameType = GameType::tournament;
  const char* found = R"({"status":true,"userName":"x","profileImage":"","avatar":"","badge":""})";
  const char* fixture =
      R"({"tournament":{"_id":"a","name":"Cup","totalPlayers":2,"winningAmount":1,"joinedPlayers":2},"fixture":[]})";
  // The menus not up (another scene shows): each step waits for the menu scene's load,
  // and the later one stops the earlier, which must not run once the menus are back.
  eng->Scenes().Register("Elsewhere", nullptr);
  // Leaves the menus for an empty scene, so a step that needs them has to wait.
  auto away = [&] {
    eng->Scenes().LoadScene("Elsewhere");
    Frame();
  };
  // Loads the menus again and takes the new manager, since the old pointer belonged to the scene
  // that was left. The extra frames give a waiting step time to run.
  auto back = [&] {
    eng->Scenes().LoadScene(SceneName::UI);
    Frame();
    ui = app->menus;
    ASSERT_NE(ui, nullptr);
    for (int i = 0; i < 8; ++i) Frame();
  };
  away();
  // The handlers are called directly with the event's text, which fixes their order exactly;
  // events through the peer would arrive in real time.
  socket->OnFindMatchStatus(found);
  ASSERT_TRUE(socket->pendingMatchmakingStep.Running());
  socket->OnTournamentFixture(fixture);
  EXPECT_FALSE(socket->pendingMatchmakingStep.Running());
  ASSERT_TRUE(socket->pendingFixtureStep.Running());
  // 80 frames are 2.5 s on the game's clock, enough to show that the step does not give up or
  // finish while the menus are away.
  for (int i = 0; i < 80; ++i) Frame();
  EXPECT_TRUE(socket->pendingFixtureStep.Running()) << "it waits for the menus without running";
  back();
  EXPECT_FALSE(socket->pendingFixtureStep.Running());
  EXPECT_TRUE(Shown(UIGroupName::TournamentFixture));
  EXPECT_FALSE(Shown(UIGroupName::MatchMaking));

  // The other way round: a waiting fixture step gives way to the next opponent.
  away();
  socket->OnTournamentFixture(fixture);
  ASSERT_TRUE(socket->pendingFixtureStep.Running());
  socket->OnFindMatchStatus(found);
  EXPECT_FALSE(socket->pendingFixtureStep.Running());
  back();
  EXPECT_TRUE(Shown(UIGroupName::MatchMaking));
  EXPECT_FALSE(Shown(UIGroupName::TournamentFixture));

  // Home chosen before the fixture step ran: once the menus are up it ends without showing.
  ui->ActivatePanel(UIGroupName::Home);
  away();
  socket->OnTournamentFixture(fixture);
  // Set after the event, because a fixture itself changes the screen to open and would overwrite
  // an earlier choice.
  HelperUtil::screenToOpen = ScreenToOpen::home;
  back();
  EXPECT_FALSE(socket->pendingFixtureStep.Running());
  EXPECT_FALSE(Shown(UIGroupName::TournamentFixture));
}

TEST_F(MenuBackend, TheSpectatorViewRefreshesEveryPeriodWhileShownAndStopsWhenLeft) {
  int answers = 0;
  bool ended = false;
  // The nth answer holds x, the player and n rows of z. The player's own entry is not listed, so
  // the list shows n + 1 rows: 2 after the first answer and 3 after the second. The row count thus
  // tells which answer is drawn.
  routes["fixture-screen"] = [&](const tests::RecordedRequest&) {
    ++answers;
    json players = json::array({Player("x", 1, "Playing"), Player("me", 2, "Playing")});
    for (int i = 0; i < answers; ++i) players.push_back(Player("z", 3 + i, "Out"));
    return Json({{"success", true}, {"message", ""},
                 {"data", {{"tournamentId", "b"}, {"name", "Cup b"}, {"isEnd", ended}, {"totalPlayers", 8},
                           {"joinedPlayers", 6}, {"winningAmount", 1000}, {"fixture", players}}}});
  };
  routes["tournament-list"] = [](const tests::RecordedRequest&) {
    return Json({{"success", true}, {"message", ""},
                 {"data", {{"tournamentList", json::array({Tournament("b", "2026-12-24T20:00:00Z", false, false, true)})}}}});
  };
  Tap(UIGroupName::Home, "tournament");
  Rows(UIGroupName::Tournament, "tournamentsContent")[0]->FindByKeyAs<engine::Button>("spectateButton")->Tap();
  Frame();
  Settle();
  ASSERT_TRUE(Shown(UIGroupName::TournamentSpectate));
  EXPECT_EQ(GameInfo::SpectateTournamentId, "b");
  EXPECT_EQ(Field(Sent("fixture-screen")[0], "tournamentId"), "b");
  EXPECT_EQ(Rows(UIGroupName::TournamentSpectate, "playersContent").size(), 2u);
  auto* own = ui->GetGameObject(UIGroupName::TournamentSpectate, "myPlayerEntry");
  // The backend says "Playing" here too, but in the spectator view the own row reads as
  // eliminated.
  EXPECT_EQ(TextOf(own, "playerStatusTxt"), L("eliminated"));

  const int period = HelperUtil::GameLibrary().tournamentSpectatorRefreshTime;
  // With a period of zero the waits below would prove nothing.
  ASSERT_GT(period, 0);
  // Nothing before one period; one refresh after it, with the new rows.
  for (double t = 0; t < period - 0.5; t += 1.0 / 32) Frame();
  EXPECT_EQ(Sent("fixture-screen").size(), 1u);
  // Goes from half a second before the period to half a second after it, so exactly one refresh
  // falls inside.
  for (double t = 0; t < 1.0; t += 1.0 / 32) Frame();
  Settle();
  EXPECT_EQ(Sent("fixture-screen").size(), 2u);
  EXPECT_EQ(Rows(UIGroupName::TournamentSpectate, "playersContent").size(), 3u);
  for (double t = 0; t < period + 0.5; t += 1.0 / 32) Frame();
  Settle();
  EXPECT_EQ(Sent("fixture-screen").size(), 3u);

  // "back": the list again, and no more refreshes.
  Tap(UIGroupName::TournamentSpectate, "back");
  EXPECT_TRUE(Shown(UIGroupName::Tournament));
  // Three periods pass after leaving, so a timer that was still running would show as extra
  // requests.
  for (double t = 0; t < 3 * period; t += 1.0 / 32) Frame();
  Settle();
  EXPECT_EQ(Sent("fixture-screen").size(), 3u);

  // A refresh that finds the tournament over goes Home and stops.
  Rows(UIGroupName::Tournament, "tournamentsContent")[0]->FindByKeyAs<engine::Button>("spectateButton")->Tap();
  Frame();
  Settle();
  // Changed after the view has opened, so it is a refresh and not the first answer that brings the
  // end.
  ended = true;
  for (double t = 0; t < period + 0.5; t += 1.0 / 32) Frame();
  Settle();
  EXPECT_TRUE(Shown(UIGroupName::Home));
  EXPECT_EQ(Popup(Popups::MessagePopup()), L("tournamentEnded"));
  const auto after = Sent("fixture-screen").size();
  for (double t = 0; t < 3 * period; t += 1.0 / 32) Frame();
  Settle();
  EXPECT_EQ(Sent("fixture-screen").size(), after);
}

// Pages hold ten entries, and the next offset is asked for only while it is below the total. For
// 25 entries that is 0, 10 and 20; for exactly 10 entries the offset 10 is not below the total, so
// one request is enough.
TEST_F(MenuBackend, NotificationPagesAskOnlyBelowTheTotalAndAFailedPageIsAskedAgain) {
  struct Case {
    int total;
    int failOnce;  // offset whose first request fails, -1 for none
    std::vector<std::string> offsets;
  } cases[] = {
      {25, -1, {"0", "10", "20"}},
      {25, 10, {"0", "10", "10", "20"}},
      {10, -1, {"0"}},
      {0, -1, {"0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("total " + std::to_string(c.total) + " failing " + std::to_string(c.failOnce));
    // Forgets the requests of the case before, so the offsets gathered below belong to this case.
    server->Clear();
    bool failed = false;
    routes["notification-list"] = [&](const tests::RecordedRequest& req) {
      const int from = std::stoi(Field(req, "offset"));
      // Fails the chosen offset once. The list must then ask for the same offset again and not
      // skip to the next one, which gives 0, 10, 10, 20.
      if (from == c.failOnce && !failed) {
        failed = true;
        return Json({{"success", false}, {"message", "try again"}});
      }
      json page = json::array();
      // The last page is cut at the total: from offset 20 of 25 it holds the five entries 20 to
      // 24.
      for (int i = from; i < std::min(c.total, from + 10); ++i)
        page.push_back({{"_id", std::to_string(i)}, {"title", "t"}, {"description", "note " + std::to_string(i)},
                        {"type", "admin"}, {"createdAt", "2026-12-24T10:00:00.000Z"}});
      return Json({{"success", true}, {"message", ""},
                   {"data", {{"data", page}, {"paginationData", {{"totalCount", c.total}, {"currentPage", 1}}}}}});
    };
    ui->ActivatePanel(UIGroupName::Home);
    Tap(UIGroupName::Home, "notifications");
    ASSERT_TRUE(Shown(UIGroupName::Notifications));
    EXPECT_EQ(ui->GetGameObject(UIGroupName::Notifications, "noNotifications")->ActiveSelf(), c.total == 0);
    auto* list = dynamic_cast<engine::RecyclingList*>(ui->GetScrollRect(UIGroupName::Notifications, "notificationScroll"));
    ASSERT_NE(list, nullptr);
    // Pull past the end (at either end) more times than there are pages.
    for (int pull = 0; pull < 5; ++pull) {
      // Each pull starts in the middle, goes to an end and then a tenth beyond it. Even pulls go
      // below 0 and odd ones above 1.
      list->SetNormalizedPosition({0, 0.5f});
      list->SetNormalizedPosition({0, pull % 2 ? 1.0f : 0.0f});
      list->SetNormalizedPosition({0, pull % 2 ? 1.1f : -0.1f});
      Frame();
      // The page is let arrive before the next pull, so each pull meets a list with no request
      // under way. The failing case needs three pulls after the opening request, which leaves two
      // that must ask for nothing.
      Settle();
      HelperUtil::HideMessage();
    }
    std::vector<std::string> offsets;
    for (auto& r : Sent("notification-list")) {
      offsets.push_back(Field(r, "offset"));
      EXPECT_EQ(Field(r, "limit"), "10");
    }
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(ui->notifications->entries.size(), static_cast<std::size_t>(c.total));
    // The list counts its entries, not its nodes, which are few and used again as it scrolls.
    EXPECT_EQ(list->Count(), c.total);
    // Every row shows its own entry as it comes into view; only rows near the view exist.
    for (int i = 0; i < c.total; ++i) {
      // Rows are 250 units apart, so this brings row i to the start of the view, where it has a
      // node to look at.
      list->ScrollToOffset(250.0f * static_cast<float>(i));
      engine::Node* row = list->RowNode(i);
      ASSERT_NE(row, nullptr) << i;
      EXPECT_EQ(TextOf(row, "notificationText"), "note " + std::to_string(i));
      EXPECT_LT(list->RowNodes(), 20u);
    }
    // Row 5 is the first to repeat a background, so the check needs more than five entries.
    if (c.total > 5) {
      // Back to the start, since the loop above ended at the last row and rows 0 to 5 need nodes
      // again.
      list->ScrollToOffset(0);
      auto bg = [&](int i) { return list->RowNode(i)->FindByKeyAs<engine::Image>("notificationBackground")->sprite; };
      EXPECT_EQ(bg(0), bg(5));  // the five backgrounds cycle
      EXPECT_NE(bg(0), bg(1));
    }
  }
  // "back" resets the screen to open and goes Home.
  HelperUtil::screenToOpen = ScreenToOpen::notification;
  Tap(UIGroupName::Notifications, "back");
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::home);
  EXPECT_TRUE(Shown(UIGroupName::Home));
}
