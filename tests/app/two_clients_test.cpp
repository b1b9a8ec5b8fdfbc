// Two clients in one process: two engines on one thread, each with its own app context.
// Whatever one client creates, changes or loses must not be the other's: a service kept
// process-wide shows up here as the second client getting the first one's object, or as a
// client left pointing at an object that went with the other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "backend/RestAPIManager.h"
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/socketio/SocketIoClient.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/AIHandler.h"
#include "gameplay/TurnManager.h"
#include "online/SocketController.h"
#include "pictures/RemotePicture.h"
#include "services/AdManager.h"
#include "services/FirebaseNotificationManager.h"
#include "services/Share.h"
#include "services/SocialLogin.h"
#include "session/Session.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperUtil.h"
#include "shell/DeveloperHelper.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace {

struct Client {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  // The context goes after the engine, as in the front ends.
  std::unique_ptr<AppContext> app;
  std::unique_ptr<engine::Engine> engine;

  Client() {
    engine = std::make_unique<engine::Engine>(time);
    app = std::make_unique<AppContext>(*engine);
  }
  void Frame() {
    time->Advance(1.0 / 60);
    engine->Step();
  }
  // Stops the client's engine (its persistent services go with it) and keeps the context.
  void Stop() { engine.reset(); }
};

// The node a service lives on is under the persistent root of this client's engine.
bool LivesOn(engine::Engine& eng, const engine::Component* service) {
  for (const engine::Node* n = service->GetNode(); n; n = n->Parent())
    if (n == eng.Scenes().PersistentRoot()) return true;
  return false;
}

// Each service a context holds: how a client creates it, and where its context keeps it.
struct Service {
  const char* name;
  std::function<engine::Component*(AppContext&)> create;
  std::function<engine::Component*(const AppContext&)> place;
};

const std::vector<Service>& Services() {
  static const std::vector<Service> services = {
      {"developer panel", [](AppContext& app) { return DeveloperHelper::Create(app); },
       [](const AppContext& app) { return app.developerPanel; }},
      {"socket channel",
       [](AppContext& app) {
         engine::SocketIoConfig config;
         config.url = "http://127.0.0.1:1/";  // never opened: no token is stored
         return SocketController::Create(app, config);
       },
       [](const AppContext& app) { return app.socket; }},
      {"advertisements",
       [](AppContext& app) { return AdManager::Create(app, std::make_shared<ads::ScriptedAdProvider>()); },
       [](const AppContext& app) { return app.ads; }},
      {"share sheet", [](AppContext& app) { return Share::Create(app); },
       [](const AppContext& app) { return app.share; }},
      {"push notifications",
       [](AppContext& app) {
         return Halvorn_Notification_Module::FirebaseNotificationManager::Create(
             app, std::make_shared<push::FakePushService>(), {.destroyOnLoad = false});
       },
       [](const AppContext& app) { return app.push; }},
      {"REST client", [](AppContext& app) { return RestAPIManager::Create(app); },
       [](const AppContext& app) { return app.rest; }},
      {"social sign-in", [](AppContext& app) { return SocialLogin::Create(app); },
       [](const AppContext& app) { return app.socialLogin; }},
      {"sound service", [](AppContext& app) { return AudioManager::Create(app); },
       [](const AppContext& app) { return app.audio; }},
      {"toast", [](AppContext& app) { return ToastManager::Create(app); },
       [](const AppContext& app) { return app.toasts; }},
      {"picture cache", [](AppContext& app) { return &RemotePicture::For(app); },
       [](const AppContext& app) { return app.pictures; }},
  };
  return services;
}

// The node a part of a scene lives on is under this client's active scene.
bool LivesOnScene(engine::Engine& eng, const engine::Component* part) {
  for (const engine::Node* n = part->GetNode(); n; n = n->Parent())
    if (n == eng.Scenes().ActiveRoot()) return true;
  return false;
}

engine::Component* CreateIn(Client& client, const Service& service) {
  engine::Engine::Scope in(*client.engine);
  return service.create(*client.app);
}

TEST(TwoClients, EachContextHasItsOwnServicesOnItsOwnEngine) {
  for (const auto& service : Services()) {
    SCOPED_TRACE(service.name);
    Client a, b;
    engine::Component* first = CreateIn(a, service);
    engine::Component* second = CreateIn(b, service);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(service.place(*a.app), first);
    EXPECT_EQ(service.place(*b.app), second);
    EXPECT_TRUE(LivesOn(*a.engine, first));
    EXPECT_TRUE(LivesOn(*b.engine, second));

    // A second creation for one client keeps that client's first service.
    const std::size_t before = b.engine->Scenes().PersistentRoot()->ChildCount();
    EXPECT_EQ(CreateIn(b, service), second);
    a.Frame();
    b.Frame();
    EXPECT_EQ(b.engine->Scenes().PersistentRoot()->ChildCount(), before) << "the newcomer's node is gone";
  }
}

TEST(TwoClients, OneClientStoppingLeavesTheOtherWhole) {
  for (const auto& service : Services()) {
    SCOPED_TRACE(service.name);
    Client a, b;
    CreateIn(a, service);
    engine::Component* kept = CreateIn(b, service);
    a.Stop();
    EXPECT_EQ(service.place(*a.app), nullptr) << "a service that went empties its place";
    EXPECT_EQ(service.place(*b.app), kept);
    b.Frame();
    EXPECT_TRUE(LivesOn(*b.engine, service.place(*b.app)));
  }
}

// Coins are the client's: one player's balance, and the end of one player's session, leave
// the other's balance as it was.
TEST(TwoClients, EachClientKeepsItsOwnCoins) {
  Client a, b;
  a.app->wallet.Report(500, CoinReason::profile);
  b.app->wallet.Report(20, CoinReason::profile);
  b.app->wallet.SetStake(10);
  EXPECT_EQ(a.app->wallet.Balance(), 500);
  EXPECT_EQ(a.app->wallet.Stake(), 0);
  {
    engine::Engine::Scope in(*a.engine);
    session::EndSession(*a.app, session::kRestUnauthorized);
  }
  EXPECT_FALSE(a.app->wallet.Known());
  ASSERT_TRUE(b.app->wallet.Known());
  EXPECT_EQ(b.app->wallet.Balance(), 20);
  EXPECT_EQ(b.app->wallet.Stake(), 10);
}

// Each client's match scene is its own: two practice matches dealt on two engines have
// their own parts and hands on their own engines, are played to their results in turn,
// each kept in its own client's history, and one client stopping empties its own places
// and leaves the other's match whole.
TEST(TwoClients, EachClientPlaysItsOwnPracticeMatchToItsResult) {
  auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
  ASSERT_TRUE(load.library);
  GameInfo::gameMode = GameMode::practice;
  GameInfo::gameType = GameType::none;
  Client a, b;
  for (Client* c : {&a, &b}) {
    engine::Engine::Scope in(*c->engine);
    HelperUtil::Create(load.library);
    AudioManager::Create(*c->app);
    gameplay::RegisterGameScene(c->engine->Scenes(), *c->app);
    c->engine->Scenes().Register(SceneName::UI, [](engine::Node&) {});
    c->engine->Scenes().LoadScene(SceneName::Game);
  }
  auto dealt = [](const Client& c) { return c.app->match.game && c.app->match.game->cardDistributed; };
  for (int frame = 0; frame < 60 * 30 && !(dealt(a) && dealt(b)); ++frame) {
    a.Frame();
    b.Frame();
  }
  ASSERT_TRUE(dealt(a));
  ASSERT_TRUE(dealt(b));
  EXPECT_NE(a.app->match.game, b.app->match.game);
  EXPECT_NE(a.app->match.turns, b.app->match.turns);
  EXPECT_NE(a.app->match.screen, b.app->match.screen);
  for (Client* c : {&a, &b}) {
    EXPECT_TRUE(LivesOnScene(*c->engine, c->app->match.game));
    ASSERT_FALSE(c->app->match.game->playerCards.empty());
    for (const Card* card : c->app->match.game->playerCards) EXPECT_EQ(card->app, c->app.get());
  }
  // The player's side plays as soon as it may (the computer's own choice for it), as a tap
  // would: inside its own client's engine.
  auto result = [](const Client& c) {
    auto* panel = c.app->match.screen ? c.app->match.screen->ResultPanel() : nullptr;
    return panel && panel->ActiveSelf();
  };
  auto act = [](Client& c) {
    engine::Engine::Scope in(*c.engine);
    auto* gm = c.app->match.game;
    auto* tm = c.app->match.turns;
    if (!gm || !tm) return;
    if (auto* popup = gm->bidPopUpNode.Get(); popup && popup->ActiveSelf() && gm->bidPopUp) {
      if (auto* no = gm->bidPopUp->secondaryButton.Get()) no->Tap();
      return;
    }
    if (gm->cardDistributed && tm->IsMyTurn && !gm->playerCards.empty() && c.app->match.ai)
      c.app->match.ai->PlayPlayerCard();
  };
  for (int frame = 0; frame < 60 * 60 * 20 && !(result(a) && result(b)); ++frame) {
    act(a);
    a.Frame();
    act(b);
    b.Frame();
  }
  ASSERT_TRUE(result(a));
  ASSERT_TRUE(result(b));
  for (Client* c : {&a, &b}) {
    const auto rows = gameplay::MatchHistory(c->engine->Prefs()).Rows();
    ASSERT_EQ(rows.size(), 1u) << "each client keeps its own match, once";
    EXPECT_EQ(rows[0].id, c->app->match.game->RecordedRow());
    EXPECT_EQ(rows[0].myScore, c->app->match.screen->myPoints);
  }

  a.Stop();
  EXPECT_EQ(a.app->match.game, nullptr);
  EXPECT_EQ(a.app->match.screen, nullptr);
  ASSERT_NE(b.app->match.game, nullptr);
  b.Frame();
  EXPECT_TRUE(LivesOnScene(*b.engine, b.app->match.game));
  GameInfo::gameMode = GameMode::none;
}

}  // namespace
