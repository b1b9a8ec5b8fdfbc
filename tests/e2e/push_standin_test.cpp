// Pushes from the stand-in backend to a client: the device token the stand-in issues goes
// to the backend with the login, and what the backend pushes to that device (a friend's
// challenge, an administrator notice) is routed by the scene that shows.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "StandIn.h"
#include "backend/RestAPIManager.h"
#include "configuration/DebugMessage.h"
#include "engine/Services.h"
#include "engine/Widgets.h"
#include "services/FirebaseNotificationManager.h"
#include "shell/Popups.h"
#include "shell/ShellFixture.h"

using Halvorn_Notification_Module::FirebaseNotificationManager;

namespace {

struct PushStandInTest : ShellFixture {
  StandIn standIn{{"TARQUELL_DEV_ENDPOINTS=1"}};
  std::string dataDir;
  std::vector<std::string> gameRequests;
  int listLoads = 0;
  engine::HttpClient http;

  void SetUp() override {
    ASSERT_TRUE(standIn.Running()) << standIn.Log();
    char pattern[] = "/tmp/tq-push-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dataDir = pattern;
    engine::DataFolder::Set(dataDir);
    ShellFixture::SetUp();
    library->serverType = ServerType::Local;
    library->localURL = standIn.HostPort();
    DebugMessage::SetEnabled(true);
    DebugMessage::SetLogFile(dataDir + "/tarquell.log");
    eng->Scenes().Register(SceneName::UI, nullptr);
    eng->Scenes().Register(SceneName::Game, nullptr);
    ToastManager::Create(*app);
    RestAPIManager::Create(*app);
    auto* notifications = FirebaseNotificationManager::Create(*app, std::make_shared<push::StandInPushService>(),
                                                             {.destroyOnLoad = false, .datakey = "payload"});
    notifications->routes.gameRequest = [this](const std::string& p) { gameRequests.push_back(p); };
    notifications->routes.setNotificationData = [this] { ++listLoads; };
    eng->Scenes().LoadScene(SceneName::UI);
  }
  void TearDown() override {
    DebugMessage::SetLogFile("");
    ShellFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  // Frames of little game time with real time between them, until `done` or ten seconds.
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      time->Advance(0.001);
      eng->Step();
      http.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // Another player's request, made beside the client.
  std::string Call(const std::string& path, std::vector<std::pair<std::string, std::string>> fields,
                   const std::string& token = {}) {
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Post;
    request.url = standIn.Url() + path;
    request.fields = std::move(fields);
    if (!token.empty()) request.headers = {{"x-access-token", "Bearer " + token}};
    std::optional<std::string> body;
    http.Send(request, [&](const engine::HttpResponse& r) { body = r.body; });
    RunUntil([&] { return body.has_value(); });
    return body.value_or("");
  }
  static std::string Between(const std::string& text, const std::string& before, const std::string& after) {
    const auto a = text.find(before);
    if (a == std::string::npos) return {};
    const auto b = text.find(after, a + before.size());
    return text.substr(a + before.size(), b - a - before.size());
  }
};

TEST_F(PushStandInTest, TheDeviceTokenGoesWithTheLoginAndTheBackendsPushesArriveWhereTheyBelong) {
  ASSERT_TRUE(RunUntil([] { return !FirebaseNotificationInfo::FCM_Token().empty(); }));
  const std::string deviceToken = FirebaseNotificationInfo::FCM_Token();

  // The player logs in from this device: the login carries the token.
  bool loggedIn = false;
  app->rest->Login_Post(LoginType::email, "baraka@tarquell.local", "Tarquell#2024", "", "", "", "",
                                       [&](auto& r) { loggedIn = r.Ok(); });
  ASSERT_TRUE(RunUntil([&] { return loggedIn; }));
  std::string me;
  app->rest->GetProfile_Get([&](auto& r) {
    if (r) me = r->data.userId;
  });
  ASSERT_TRUE(RunUntil([&] { return !me.empty(); }));

  // A friend challenges the player: the challenge arrives by push and goes, in the menu, to
  // the game-request handling with the socket's own body.
  const std::string friendLogin =
      Call("api/v1/user/login", {{"deviceToken", ""}, {"type", "email"}, {"language", "en"}, {"deviceType", "linux"},
                                 {"email", "amani@tarquell.local"}, {"password", "Tarquell#2024"}});
  const std::string friendToken = Between(friendLogin, "\"token\":\"", "\"");
  ASSERT_FALSE(friendToken.empty()) << friendLogin;
  const std::string sent = Call("api/v1/friend/game-request", {{"userId", me}, {"coins", "50"}}, friendToken);
  const std::string roomId = Between(sent, "\"roomId\":\"", "\"");
  ASSERT_FALSE(roomId.empty()) << sent;
  ASSERT_TRUE(RunUntil([&] { return !gameRequests.empty(); }));
  EXPECT_NE(gameRequests[0].find("\"roomId\":\"" + roomId + "\""), std::string::npos) << gameRequests[0];
  EXPECT_NE(gameRequests[0].find("challenged you to a game for 50 coins"), std::string::npos);

  // An administrator notice while the run is young opens the notifications screen next.
  ASSERT_LE(eng->GetClock().RealTime(), 3);
  HelperUtil::screenToOpen = ScreenToOpen::home;
  Call("api/v1/dev/push/admin", {{"userId", me}, {"title", "News"}, {"description", "A new tournament"}});
  ASSERT_TRUE(RunUntil([&] { return listLoads > 0; }));
  EXPECT_EQ(HelperUtil::screenToOpen, ScreenToOpen::notification);

  // In a practice match the next challenge is a toast.
  GameInfo::gameMode = GameMode::practice;
  eng->Scenes().LoadScene(SceneName::Game);
  Call("api/v1/friend/game-request", {{"userId", me}, {"coins", "100"}}, friendToken);
  auto toastText = [&] {
    auto* node = eng->Scenes().PersistentRoot()->FindByName("UniversalToast");
    auto* toast = node && node->ActiveSelf() ? node->GetComponent<Toast>() : nullptr;
    return toast && toast->messageText.Get() ? toast->messageText->text : std::string();
  };
  ASSERT_TRUE(RunUntil([&] { return !toastText().empty(); }));
  EXPECT_NE(toastText().find("challenged you to a game for 100 coins"), std::string::npos);
  EXPECT_EQ(gameRequests.size(), 1u);
  GameInfo::gameMode = GameMode::none;

  std::ifstream in(dataDir + "/tarquell.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("FCM Token Recieved:: "), std::string::npos);
  EXPECT_EQ(log.str().find(deviceToken), std::string::npos) << "the device token never reaches the log";
}

}  // namespace
