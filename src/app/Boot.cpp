#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/App.h"
#include "backend/RestAPIManager.h"
#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "connectivity/InternetConnection.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Network.h"
#include "engine/Random.h"
#include "gameplay/GameScene.h"
#include "gameplay/GameplayUIManager.h"
#include "menus/MenuScene.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "services/AdManager.h"
#include "services/FirebaseNotificationManager.h"
#include "services/Share.h"
#include "services/SocialLogin.h"
#include "services/WebViewManager.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/DeveloperHelper.h"
#include "shell/ForceUpdateChecker.h"
#include "shell/GameInitManager.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/TextWidgets.h"
#include "state/State.h"

namespace app {
namespace {
std::uint64_t EntropySeed() {
  std::random_device entropy;
  return (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
}
}  // namespace

std::shared_ptr<ads::AdProvider> MakeAdProvider(const std::string& kind) {
  ads::HouseAdProvider::Options house;
  if (kind == "none") {
    house.interstitialPictures.clear();
    house.bannerPicture.clear();
  }
  if (kind == "failing") house.failShows = true;
  return std::make_shared<ads::HouseAdProvider>(house);
}

std::unique_ptr<AppContext> Boot(engine::Engine& eng, const Options& options, std::string* error) {
  if (!options.assetsDir.empty()) engine::SetAssetRoot(options.assetsDir);
  if (!options.dataDir.empty()) engine::DataFolder::Set(options.dataDir);
  // Every run deals its own matches; the seed goes to the log so that a reported match
  // can be replayed with --seed.
  const std::uint64_t seed = options.seeded ? options.seed : EntropySeed();
  engine::Rng().Seed(seed);

  const std::string config =
      options.configFile.empty() ? engine::AssetRoot() + "/GameLibrary.json" : options.configFile;
  GameLibraryLoad load = GameLibrary::LoadFile(config);
  if (!load.ok()) {
    std::string text = "the configuration " + config + " cannot be used:";
    for (auto& p : load.problems) text += "\n  - " + p;
    if (load.problems.empty()) text += "\n  - it could not be read";
    if (error) *error = text;
    return nullptr;
  }
  auto library = load.library;
  std::string backend = options.backend;
  if (backend.empty())
    if (const char* env = std::getenv("TARQUELL_BACKEND")) backend = env;
  if (!backend.empty() && !library->OverrideBackend(backend)) {
    if (error) *error = "the backend address " + backend + " is not of the form http://host:port/ or https://host:port/";
    return nullptr;
  }
  // Where the watch asks whether the network itself works when the backend does not answer.
  if (const char* probe = std::getenv("TARQUELL_PROBE_URL"); probe && *probe) library->internetProbeUrl = probe;
  // Players run with debugging off; a developer turns it on for one run.
  if (options.debug) library->isDebuggable = true;
  DebugMessage::SetEnabled(library->isDebuggable);
  DebugMessage::SetLogFile(engine::DataFolder::File("tarquell.log"));
  DebugMessage::InstallDebugLogSink();
  DebugMessage::Write(engine::log::Level::Info, "Seed::: " + std::to_string(seed));

  auto app = std::make_unique<AppContext>(eng);
  shell::RegisterTemplateComponents();
  HelperUtil::Create(library);
  ToastManager::Create(*app);
  RestAPIManager::Create(*app);
  SocketController::Create(*app);
  DeveloperHelper::Create(*app);
  AudioManager::Create(*app);
  AdManager::Create(*app, MakeAdProvider(options.ads));
  app->socket->watchingAd = [client = app.get()] { return client->ads && client->ads->isWatchingAd; };
  app->socket->clearWatchingAd = [client = app.get()] {
    if (client->ads) client->ads->isWatchingAd = false;
  };
  Share::Create(*app);
  SocialLogin::Create(*app);
  // The stand-in backend is this desktop's push service; the manager is kept across scenes.
  using Halvorn_Notification_Module::FirebaseNotificationManager;
  auto* notifications = FirebaseNotificationManager::Create(*app, std::make_shared<push::StandInPushService>(),
                                                           {.destroyOnLoad = false, .datakey = "payload"});
  notifications->routes.gameRequest = [client = app.get()](const std::string& payload) {
    if (client->socket) client->socket->OnGameRequest(payload);
  };
  notifications->routes.matchNotification = [client = app.get()](const std::string& payload) {
    if (client->match.screen) client->match.screen->OnNotificationRecieved(payload);
  };
  notifications->routes.notificationScreenOpen = [client = app.get()] {
    return client->menus && client->menus->currentPanel == UIGroupName::Notifications;
  };
  // A headless run never starts programs of the desktop: pages it would open are only
  // recorded (drive mode lists them), and a sign-in page of the development identity
  // provider is answered "Continue" as a player would.
  if (options.headless || options.drive) WebViewManager::Browser() = std::make_shared<identity::ConsentingBrowser>();
  GameplayUIManager::openWebPage = [](const std::string& url, const std::string& title, std::function<void()> closed) {
    WebViewManager::OpenBrowser(url, title, std::move(closed));
  };
  shell::RegisterShellScenes(eng.Scenes());
  gameplay::RegisterGameScene(eng.Scenes(), *app);
  menus::RegisterMenuScene(eng.Scenes(), *app);
  // The device's network state: a run told it is offline behaves as a phone without a
  // network (no version check, the saved profile instead of the backend's).
  if (const char* offline = std::getenv("TARQUELL_OFFLINE"); offline && std::string(offline) == "1") {
    RestAPIManager::reachabilityOverride = [] { return false; };
    engine::network::SetUp(false);
  }
  // Test runs ask for the menu scene's contract to be enforced at load.
  if (const char* strict = std::getenv("TARQUELL_STRICT_SCREENS"); strict && std::string(strict) == "1")
    UIManager::strictRegistry = true;
  GameInitManager::openPracticeAtStart = options.practice;
  GameInitManager::skipVersionCheck = options.practice;
  ForceUpdateChecker::isReachable = [] { return RestAPIManager::IsConnectedToInternet(); };
  ForceUpdateChecker::openStore = [](const std::string& address) { WebViewManager::OpenStore(address); };
  // The menu's and the socket controller's side of the connectivity handlers.
  ConnectivityHooks::isMatchMaking = [] { return SocketController::isMatchMaking; };
  ConnectivityHooks::isDataSetupCompleted = [client = app.get()] {
    return !client->menus || client->menus->isDataSetupCompleted;
  };
  ConnectivityHooks::currentScreen = [client = app.get()] {
    return client->menus ? client->menus->currentPanel : std::string();
  };
  ConnectivityHooks::setUserProfile = [client = app.get()] {
    if (client->menus) client->menus->SetUserProfile();
  };
  ConnectivityHooks::sendGameState = [client = app.get()] {
    if (client->socket) client->socket->Emit(SocketSystem::GameState_SE);
  };
  // The watch starts with the game itself, once the version gate has let it go on: the
  // gate's question is the first thing a start sends.
  auto watchStart = std::make_shared<engine::ListenerId>(0);
  *watchStart = eng.Scenes().activeSceneChanged.Add([watchStart](const std::string&, const std::string& next) {
    if (next == SceneName::Launch) return;
    engine::Engine::Get().Scenes().activeSceneChanged.Remove(*watchStart);
    InternetConnection::StartWatch();
  });
  eng.Scenes().LoadScene(SceneName::Launch);
  return app;
}

}  // namespace app
