// Two clients in one process: two engines on one thread, each with its own app context.
// Whatever one client creates, changes or loses must not be the other's: a service kept
// process-wide shows up here as the second client getting the first one's object, or as a
// client left pointing at an object that went with the other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "backend/RestAPIManager.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/socketio/SocketIoClient.h"
#include "online/SocketController.h"
#include "pictures/RemotePicture.h"
#include "services/AdManager.h"
#include "services/FirebaseNotificationManager.h"
#include "services/Share.h"
#include "services/SocialLogin.h"
#include "session/Session.h"
#include "shell/AppContext.h"
#include "shell/DeveloperHelper.h"
#include "shell/Popups.h"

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
      {"toast", [](AppContext& app) { return ToastManager::Create(app); },
       [](const AppContext& app) { return app.toasts; }},
      {"picture cache", [](AppContext& app) { return &RemotePicture::For(app); },
       [](const AppContext& app) { return app.pictures; }},
  };
  return services;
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

}  // namespace
