// The common request routine: reachability, status handling, the forced sign-out, and
// every answer shape the backend should not send.
#include <filesystem>
#include <string>

#include "BackendFixture.h"
#include "engine/json/Json.h"

using namespace backend_test;
using namespace std::chrono_literals;
namespace response = halvorn::api::response;

namespace {

struct PipelineTest : BackendFixture {
  int welcome = 0, audioReset = 0, googleOut = 0;
  void SetUp() override {
    BackendFixture::SetUp();
    SessionHooks::showWelcomeScreen = [this] { ++welcome; };
    SessionHooks::resetAudio = [this] { ++audioReset; };
    SessionHooks::googleSignOut = [this] {
      ++googleOut;
      // The sign-out runs after the preferences are erased; the noted type still counts.
      EXPECT_EQ(PlayerState::loginType(), LoginType::None);
    };
  }
  void SignIn(LoginType type) {
    RestAPIManager::SetAuthToken(kStoredToken);
    PlayerState::SetLoginType(type);
    PlayerState::Id = "user-1";
    PlayerState::userName = "Ann";
    RestAPIManager::SaveProfileResponse(R"({"success":true})");
  }
};

}  // namespace

TEST_F(PipelineTest, WithoutReachabilityNothingIsSentAndThePlayerIsTold) {
  RestAPIManager::reachabilityOverride = [] { return false; };
  int calls = 0;
  api->ShopData_Get([&](auto&) { ++calls; });
  EXPECT_EQ(MessageText(), Localized("checkInternetConnection"));
  EXPECT_FALSE(Showing(Popups::LoadingScreen()));
  RunGameSeconds(0.5);
  EXPECT_EQ(server->RequestCount(), 0u);
  EXPECT_EQ(calls, 0);
}

TEST_F(PipelineTest, ABackendOnLoopbackCountsAsReachable) {
  library->_fetchedRestAPIURL = "http://127.0.0.1:9/";
  EXPECT_TRUE(RestAPIManager::IsConnectedToInternet());
  library->_fetchedRestAPIURL = "http://localhost:3000/";
  EXPECT_TRUE(RestAPIManager::IsConnectedToInternet());
}

TEST_F(PipelineTest, PicturesNamedByAPathComeFromTheBaseAddress) {
  EXPECT_EQ(RestAPIManager::PictureAddress("uploads/a.png"), server->BaseUrl() + "uploads/a.png");
  EXPECT_EQ(RestAPIManager::PictureAddress("https://pics.example/g.png"), "https://pics.example/g.png");
  EXPECT_EQ(RestAPIManager::PictureAddress("HTTPS://pics.example/g.png"), "HTTPS://pics.example/g.png");
  // "https" inside a path is no scheme: the picture is still the backend's.
  for (const char* path : {"uploads/https.png", "uploads/a.png?from=https://x", "https:/broken", "https://"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RestAPIManager::PictureAddress(path), server->BaseUrl() + path);
  }
}

TEST_F(PipelineTest, A401SignsThePlayerOutEverywhereAndCallsNothingBack) {
  SignIn(LoginType::google);
  api->responseHandler.profileResponse.data.userName = "Ann";
  server->Script(Reply(401, R"({"success":false,"message":"Your session has ended"})"));
  int calls = 0;
  api->GetProfile_Get([&](auto&) { ++calls; });
  HelperUtil::ShowSecondaryLoading();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(SecondaryText(), "Your session has ended");
  EXPECT_EQ(StoredToken(), "");
  EXPECT_FALSE(eng->Prefs().HasKey(SavePointsKey::LoginType));
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
  EXPECT_TRUE(PlayerState::Id.empty());
  EXPECT_TRUE(PlayerState::userName.empty());
  EXPECT_TRUE(SessionHooks::loginAfterLogout);
  EXPECT_FALSE(HelperUtil::IsSecondaryLoadingActive());
  EXPECT_EQ(welcome, 1);
  EXPECT_EQ(audioReset, 1);
  EXPECT_EQ(googleOut, 1);
  EXPECT_TRUE(log->Contains("Response Code 401:::"));
  // What the signed-out player's answers left in the shared records is gone too, so a
  // later answer that lacks a field cannot show the previous player's value.
  EXPECT_TRUE(api->responseHandler.profileResponse.data.userName.empty());
  api->GetProfile_Get(nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server->Last().Header("x-access-token"), std::optional<std::string>(""));
}

TEST_F(PipelineTest, A401DuringAMatchErasesTheSessionWithoutSwitchingScreens) {
  eng->Scenes().LoadScene(SceneName::Game);
  eng->Step();
  ASSERT_EQ(GameState::CurrentScene(), GameScene::GamePlay);
  SignIn(LoginType::email);
  server->Script(Reply(401, R"({"success":false,"message":"expired"})"));
  api->Tournaments_Get(false, nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(StoredToken(), "");
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
  EXPECT_TRUE(PlayerState::Id.empty());
  EXPECT_EQ(welcome, 0);
  EXPECT_EQ(googleOut, 0);
  EXPECT_EQ(audioReset, 1);
  EXPECT_EQ(eng->Scenes().ActiveName(), SceneName::Game);
}

TEST_F(PipelineTest, EachAnswerIsParsedOnceForTheStatusHandlingAndTheRecord) {
  SignIn(LoginType::email);
  server->Script(Reply(200, R"({"success":true,"message":"","data":{"coins":350,"badge":"gold"}})"));
  server->Script(Reply(500, R"({"success":false,"message":"Try later"})"));
  int calls = 0;
  const auto before = engine::json::ParseCount();
  api->PurchaseItem_Post("item-1", [&](auto& r) {
    ++calls;
    EXPECT_EQ(r.data.coins, 350);
  });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(engine::json::ParseCount() - before, 1u);
  api->PurchaseItem_Post("item-1", [&](auto&) { ++calls; });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(MessageText(), "Try later");
  EXPECT_EQ(engine::json::ParseCount() - before, 2u);
}

TEST_F(PipelineTest, A400ShowsTheServersMessageAndKeepsTheSession) {
  SignIn(LoginType::email);
  server->Script(Reply(400, R"({"success":false,"message":"Nickname already taken"})"));
  HelperUtil::ShowSecondaryLoading();
  int calls = 0;
  api->FriendsList_Post("x", [&](auto&) { ++calls; });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(SecondaryText(), "Nickname already taken");
  EXPECT_FALSE(HelperUtil::IsSecondaryLoadingActive());
  EXPECT_EQ(StoredToken(), kStoredToken);
  EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
  EXPECT_TRUE(log->Contains("Response Code 400:::"));
}

// Every answer that is not a success: what the player sees, and that nothing is called
// back and the loading screen still goes.
TEST_F(PipelineTest, FailedAndMalformedAnswersEndInAPopupOrALogLineNeverACallback) {
  struct Case {
    const char* name;
    tests::ScriptedReply reply;
    std::string popup;      // the primary popup's text; empty for none
    bool serverErrorLogged;
  };
  const std::string busy = Localized("serverError");
  auto chunkedHtml = Reply(502, "<!DOCTYPE html><html><body>Bad gateway</body></html>");
  chunkedHtml.contentType = "text/html";
  chunkedHtml.chunked = true;
  auto slow = Reply(200, R"({"success":false,"message":"Try later"})");
  slow.delay = 400ms;
  const std::vector<Case> cases = {
      {"500 with JSON and a message", Reply(500, R"({"success":false,"message":"Database down"})"), "Database down",
       false},
      {"500 with JSON and no message", Reply(500, R"({"success":false})"), busy, false},
      {"200 without success and an empty message", Reply(200, R"({"success":false,"message":""})"), busy, false},
      {"200 saying nothing about success", Reply(200, R"({"message":"hm","data":{}})"), "hm", false},
      {"200 with success of the wrong type", Reply(200, R"({"success":"true","message":""})"), busy, false},
      {"404 with a JSON body", Reply(404, R"({"success":false,"message":"No such route"})"), "No such route", false},
      {"empty body", Reply(200, ""), "", true},
      {"an HTML error page", chunkedHtml, "", true},
      {"plain text", Reply(200, "Service Unavailable"), busy, false},
      {"a JSON array", Reply(200, R"([{"success":true}])"), busy, false},
      {"a JSON string", Reply(200, R"("success")"), busy, false},
      {"JSON cut short", Reply(200, R"({"success":true,"data":{"skins":[)"), busy, false},
      {"JSON nested too deep", Reply(200, std::string(5000, '[') + std::string(5000, ']')), busy, false},
      {"a slow server", slow, "Try later", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HelperUtil::HideMessage();
    LogCapture caseLog(dataDir + "/debug.log");
    server->Script(c.reply);
    int calls = 0;
    api->ShopData_Get([&](auto&) { ++calls; });
    EXPECT_TRUE(Showing(Popups::LoadingScreen()));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(MessageText(), c.popup);
    EXPECT_EQ(caseLog.Contains("Server Error"), c.serverErrorLogged);
    RunGameSeconds(0.55);
    EXPECT_FALSE(Showing(Popups::LoadingScreen()));
  }
}

TEST_F(PipelineTest, ATransportFailureOrATimeOutIsAServerErrorAndTheConnectionMessage) {
  // Nothing listens on the discard port of loopback.
  library->_fetchedRestAPIURL = "http://127.0.0.1:9/";
  int calls = 0, failures = 0;
  api->onTransportFailure.Add([&] { ++failures; });
  api->ShopData_Get([&](auto&) { ++calls; });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(log->Contains("Server Error"));
  // A backend that is not there is told to the player, never a silent screen.
  EXPECT_EQ(MessageText(), "Please check your internet connection.");
  RunGameSeconds(0.55);
  EXPECT_FALSE(Showing(Popups::LoadingScreen()));

  // A server that never answers in time: a second client with a short limit.
  eng.reset();
  eng = std::make_unique<engine::Engine>(time);
  HelperUtil::Create(library);
  library->_fetchedRestAPIURL = server->BaseUrl();
  RestAPISettings quick;
  quick.timeoutSeconds = 0.3;
  api = RestAPIManager::Create(quick);
  auto never = Reply(200, R"({"success":true,"message":""})");
  never.delay = 5s;
  server->Script(never);
  LogCapture timeoutLog(dataDir + "/debug.log");
  api->ShopData_Get([&](auto&) { ++calls; });
  ASSERT_TRUE(Settle(3s));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(timeoutLog.Contains("Server Error"));
}

TEST_F(PipelineTest, AFieldMissingFromALaterAnswerKeepsTheEarlierValue) {
  server->Script(Reply(200, R"({"success":true,"message":"","data":{"userId":"u1","userName":"Ann","coins":250,
                               "badge":"gold","emojiPurchased":[{"_id":"e1","imageUrl":"em/1.png"}]}})"));
  server->Script(Reply(200, R"({"success":true,"message":"","data":{"coins":300,"badge":null,"userName":7}})"));
  std::vector<response::UserData> seen;
  for (int i = 0; i < 2; ++i) {
    api->GetProfile_Get([&](response::ProfileResponse& r) { seen.push_back(r.data); });
    ASSERT_TRUE(Settle());
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].coins, 300);
  EXPECT_EQ(seen[1].userId, "u1");
  EXPECT_EQ(seen[1].userName, "Ann");  // wrong type: kept
  EXPECT_EQ(seen[1].badge, "gold");    // null: kept
  ASSERT_EQ(seen[1].emojiPurchased.size(), 1u);
  EXPECT_EQ(api->responseHandler.profileResponse.data.coins, 300);
}

TEST_F(PipelineTest, TheFixtureIsReadIntoANewRecordEachTime) {
  server->Script(Reply(200, R"({"success":true,"message":"","winner":"Ann"})"));
  server->Script(Reply(200, R"({"success":true,"message":""})"));
  std::vector<std::string> winners;
  for (int i = 0; i < 2; ++i) {
    api->GetFixture("t-1", [&](halvorn::socket::responses::TournamentFixtureResponse& r) {
      winners.push_back(r.winner);
    });
    ASSERT_TRUE(Settle());
  }
  EXPECT_EQ(winners, (std::vector<std::string>{"Ann", ""}));
  server->Script(Reply(200, R"({"success":false,"message":"Tournament not found"})"));
  int calls = 0;
  api->GetFixture("t-2", [&](auto&) { ++calls; });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(MessageText(), "Tournament not found");
}

TEST_F(PipelineTest, TheProfileCopyHoldsTheLastGoodAnswerByteForByte) {
  const std::string body = "{\"success\":true, \"message\":\"\",\n\t\"data\":{\"userName\":\"Zuhura \xc3\xa9\\u00e9\"}}  ";
  server->Script(Reply(200, body));
  api->GetProfile_Get(nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(RestAPIManager::LoadProfileResponse(), body);

  server->Script(Reply(200, R"({"success":false,"message":"Profile locked"})"));
  int calls = 0;
  api->GetProfile_Get([&](auto&) { ++calls; });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(MessageText(), "Profile locked");
  EXPECT_EQ(RestAPIManager::LoadProfileResponse(), body);

  // Logout deletes the copy only after the caller has run.
  bool copyDuringCallback = false;
  api->Logout_Get([&](auto&) { copyDuringCallback = std::filesystem::exists(ProfilePath()); });
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(copyDuringCallback);
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
  EXPECT_EQ(RestAPIManager::LoadProfileResponse(), "");

  RestAPIManager::SaveProfileResponse(body);
  api->DeleteAccount_Get(nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}

TEST_F(PipelineTest, ManyRequestsInFlightEachGetTheirOwnAnswer) {
  server->SetResponder([](const tests::RecordedRequest& r) -> std::optional<tests::ScriptedReply> {
    return Reply(200, R"({"success":true,"message":")" + r.Field("itemId").value_or("?") + R"("})");
  });
  std::vector<std::string> answered;
  for (int i = 0; i < 40; ++i) {
    api->PurchaseItem_Post("item-" + std::to_string(i), [&](response::ItemPurchaseResponse& r) {
      answered.push_back(r.message);
    });
  }
  ASSERT_TRUE(Settle());
  ASSERT_EQ(answered.size(), 40u);
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(std::adjacent_find(answered.begin(), answered.end()), answered.end());
}

TEST_F(PipelineTest, ASecondManagerGivesWayToTheFirst) {
  EXPECT_EQ(RestAPIManager::Create(), api);
  EXPECT_EQ(RestAPIManager::instance, api);
  ASSERT_TRUE(SessionHooks::deleteProfileResponse);
  RestAPIManager::SaveProfileResponse("x");
  SessionHooks::deleteProfileResponse();
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}
