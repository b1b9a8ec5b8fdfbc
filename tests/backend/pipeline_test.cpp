// The common request routine: reachability, status handling, the forced sign-out, and
// every answer shape the backend should not send, each ending in the result its caller
// gets. Nothing here may show a popup or the loading screen: that is the caller's.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "engine/json/Json.h"
#include "session/Session.h"

using namespace backend_test;
using namespace std::chrono_literals;
namespace response = halvorn::api::response;

namespace {

// Drives the manager's request methods against a scripted local server and checks what each answer
// leaves behind: popups, log lines, the stored token, the session fields and the profile copy on
// disk. A test usually queues replies with Script, calls a method of api, and lets Settle run
// until the answer has been handled; only then are the effects checked. Queued replies are used up
// in the order they were scripted. The session hooks are replaced by counters, so a test can tell
// which steps of a forced sign-out ran.
struct PipelineTest : BackendFixture {
  int welcome = 0, audioReset = 0, googleOut = 0;
  // The base set-up runs first, so the hooks assigned after it are the ones in place for the test
  // body. They capture this and are only valid while the fixture lives.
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
  // Builds a signed-in session by hand, without a login request: token, login type, player fields
  // and a saved profile copy. Each is something a sign-out test can later find erased, or a 400
  // test can find kept.
  void SignIn(LoginType type) {
    RestAPIManager::SetAuthToken(kStoredToken);
    PlayerState::SetLoginType(type);
    PlayerState::Id = "user-1";
    PlayerState::userName = "Ann";
    RestAPIManager::SaveProfileResponse(R"({"success":true})");
  }
};

}  // namespace

TEST_F(PipelineTest, WithoutReachabilityNothingIsSentAndTheCallerHearsSoInTheNextStep) {
  RestAPIManager::reachabilityOverride = [] { return false; };
  std::vector<RestError> errors;
  const auto call = api->ShopData_Get([&](auto& r) {
    if (!r) errors.push_back(r.Error());
  });
  EXPECT_FALSE(call.Sent());
  EXPECT_TRUE(errors.empty());  // never inside the call
  EXPECT_EQ(api->PendingRequests(), 1u);
  Frame();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, RestFailure::Transport);
  EXPECT_FALSE(errors[0].sent);
  EXPECT_EQ(api->PendingRequests(), 0u);
  EXPECT_EQ(server->RequestCount(), 0u);
  EXPECT_EQ(MessageText(), "");
  EXPECT_FALSE(Showing(Popups::LoadingScreen()));
}

// Port 9 has no listener, yet the answer is true: a loopback address counts as connected without a
// server having to reply.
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

TEST_F(PipelineTest, A401SignsThePlayerOutEverywhereAndTellsTheCaller) {
  SignIn(LoginType::google);
  response::UserData ann;
  ann.userName = "Ann";
  api->profile.Set(ann);
  server->Script(Reply(401, R"({"success":false,"message":"Your session has ended"})"));
  std::vector<RestError> errors;
  bool signedOutBeforeTheCaller = false;
  api->GetProfile_Get([&](auto& r) {
    if (!r) errors.push_back(r.Error());
    signedOutBeforeTheCaller = StoredToken().empty();
  });
  HelperUtil::ShowSecondaryLoading();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, RestFailure::SessionEnded);
  EXPECT_EQ(errors[0].status, 401);
  EXPECT_EQ(errors[0].message, "Your session has ended");
  EXPECT_TRUE(signedOutBeforeTheCaller);
  EXPECT_EQ(SecondaryText(), "");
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
  // The signed-out player's profile is gone from the store too.
  EXPECT_FALSE(api->profile.Known());
  EXPECT_TRUE(api->profile.Data().userName.empty());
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
  api->Tournaments_Get(nullptr);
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
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r->data.coins, 350);
  });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(engine::json::ParseCount() - before, 1u);
  std::string refusal;
  api->PurchaseItem_Post("item-1", [&](auto& r) {
    ++calls;
    if (!r) refusal = r.Error().message;
  });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(refusal, "Try later");
  EXPECT_EQ(engine::json::ParseCount() - before, 2u);
}

TEST_F(PipelineTest, A400ShowsTheServersMessageAndKeepsTheSession) {
  SignIn(LoginType::email);
  server->Script(Reply(400, R"({"success":false,"message":"Nickname already taken"})"));
  std::vector<RestError> errors;
  api->FriendsList_Post("x", [&](auto& r) {
    if (!r) errors.push_back(r.Error());
  });
  ASSERT_TRUE(Settle());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, RestFailure::Refused);
  EXPECT_EQ(errors[0].status, 400);
  EXPECT_EQ(errors[0].message, "Nickname already taken");
  EXPECT_EQ(SecondaryText(), "");
  EXPECT_EQ(StoredToken(), kStoredToken);
  EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
  EXPECT_TRUE(log->Contains("Response Code 400:::"));
}

// Every answer that is not a success: the error its caller gets, and neither a popup nor
// the loading screen from the client.
TEST_F(PipelineTest, FailedAndMalformedAnswersReachTheCallerAsTypedErrors) {
  struct Case {
    const char* name;
    tests::ScriptedReply reply;
    RestFailure kind;
    std::string message;
    bool serverErrorLogged;
  };
  auto chunkedHtml = Reply(502, "<!DOCTYPE html><html><body>Bad gateway</body></html>");
  chunkedHtml.contentType = "text/html";
  chunkedHtml.chunked = true;
  auto slow = Reply(200, R"({"success":false,"message":"Try later"})");
  slow.delay = 400ms;
  const auto refused = RestFailure::Refused;
  const auto malformed = RestFailure::Malformed;
  const std::vector<Case> cases = {
      {"500 with JSON and a message", Reply(500, R"({"success":false,"message":"Database down"})"), refused,
       "Database down", false},
      {"500 with JSON and no message", Reply(500, R"({"success":false})"), refused, "", false},
      {"200 without success and an empty message", Reply(200, R"({"success":false,"message":""})"), refused, "",
       false},
      {"200 saying nothing about success", Reply(200, R"({"message":"hm","data":{}})"), refused, "hm", false},
      {"200 with success of the wrong type", Reply(200, R"({"success":"true","message":""})"), refused, "", false},
      {"404 with a JSON body", Reply(404, R"({"success":false,"message":"No such route"})"), refused,
       "No such route", false},
      {"empty body", Reply(200, ""), malformed, "", true},
      {"an HTML error page", chunkedHtml, malformed, "", true},
      {"plain text", Reply(200, "Service Unavailable"), malformed, "", false},
      {"a JSON array", Reply(200, R"([{"success":true}])"), malformed, "", false},
      {"a JSON string", Reply(200, R"("success")"), malformed, "", false},
      {"JSON cut short", Reply(200, R"({"success":true,"data":{"skins":[)"), malformed, "", false},
      {"JSON nested too deep", Reply(200, std::string(5000, '[') + std::string(5000, ']')), malformed, "", false},
      {"a slow server", slow, refused, "Try later", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture caseLog(dataDir + "/debug.log");
    server->Script(c.reply);
    std::vector<RestError> errors;
    int successes = 0;
    api->ShopData_Get([&](auto& r) {
      if (r) ++successes;
      else errors.push_back(r.Error());
    });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, c.kind);
    EXPECT_EQ(errors[0].message, c.message);
    EXPECT_EQ(errors[0].status, c.reply.status);
    EXPECT_EQ(caseLog.Contains("Server Error"), c.serverErrorLogged);
    EXPECT_EQ(MessageText(), "");
    EXPECT_EQ(SecondaryText(), "");
    EXPECT_FALSE(Showing(Popups::LoadingScreen()));
  }
}

TEST_F(PipelineTest, ATransportFailureOrATimeOutIsAServerErrorAndTheConnectionMessage) {
  // Nothing listens on the discard port of loopback.
  library->_fetchedRestAPIURL = "http://127.0.0.1:9/";
  std::vector<RestError> errors;
  const auto failed = [&](auto& r) {
    if (!r) errors.push_back(r.Error());
  };
  const auto call = api->ShopData_Get(failed);
  EXPECT_TRUE(call.Sent());
  ASSERT_TRUE(Settle());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].kind, RestFailure::Transport);
  EXPECT_TRUE(errors[0].sent);
  EXPECT_EQ(errors[0].status, 0);
  EXPECT_TRUE(log->Contains("Server Error"));
  EXPECT_EQ(MessageText(), "");

  // A server that never answers in time: a second client with a short limit.
  eng.reset();
  eng = std::make_unique<engine::Engine>(time);
  app = std::make_unique<AppContext>(*eng);
  HelperUtil::Create(library);
  library->_fetchedRestAPIURL = server->BaseUrl();
  RestAPISettings quick;
  quick.timeoutSeconds = 0.3;
  api = RestAPIManager::Create(*app, quick);
  auto never = Reply(200, R"({"success":true,"message":""})");
  never.delay = 5s;
  server->Script(never);
  LogCapture timeoutLog(dataDir + "/debug.log");
  api->ShopData_Get(failed);
  ASSERT_TRUE(Settle(3s));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].kind, RestFailure::Transport);
  EXPECT_TRUE(timeoutLog.Contains("Server Error"));
}

// A kept answer record used as state let one answer's fields stand in for the next one's.
TEST_F(PipelineTest, EachAnswerIsReadIntoAFreshRecordAndTheProfileStoreFollowsTheLast) {
  server->Script(Reply(200, R"({"success":true,"message":"","data":{"userId":"u1","userName":"Ann","coins":250,
                               "badge":"gold","emojiPurchased":[{"_id":"e1","imageUrl":"em/1.png"}]}})"));
  server->Script(Reply(200, R"({"success":true,"message":"","data":{"userId":"u1","coins":300,"badge":null,
                               "userName":7}})"));
  std::vector<response::UserData> seen, stored;
  for (int i = 0; i < 2; ++i) {
    api->GetProfile_Get([&](auto& r) {
      ASSERT_TRUE(r.Ok());
      seen.push_back(r->data);
      stored.push_back(api->profile.Data());  // the store is told before the caller
    });
    ASSERT_TRUE(Settle());
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].userName, "Ann");
  EXPECT_EQ(seen[1].coins, 300);
  EXPECT_EQ(seen[1].userName, "");  // wrong type: the default, not Ann
  EXPECT_EQ(seen[1].badge, "");     // null: the default
  EXPECT_TRUE(seen[1].emojiPurchased.empty());
  EXPECT_EQ(stored[0].userName, "Ann");
  EXPECT_EQ(stored[1].coins, 300);
  EXPECT_TRUE(api->profile.Known());
  EXPECT_EQ(api->profile.Data().coins, 300);

  server->Script(Reply(200, R"({"success":true,"message":"","winner":"Ann"})"));
  server->Script(Reply(200, R"({"success":true,"message":""})"));
  std::vector<std::string> winners;
  for (int i = 0; i < 2; ++i) {
    api->GetFixture("t-1", [&](auto& r) { winners.push_back(r ? r->winner : "failed"); });
    ASSERT_TRUE(Settle());
  }
  EXPECT_EQ(winners, (std::vector<std::string>{"Ann", ""}));
  // A refused profile answer leaves the store as it was.
  server->Script(Reply(200, R"({"success":false,"message":"Profile locked"})"));
  api->GetProfile_Get(nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(api->profile.Data().coins, 300);
}

// The stores hold the signed-in player's own: an answer to a request sent before the
// session ended is the caller's to see, and fills no store for whoever signs in next.
TEST_F(PipelineTest, AnAnswerAskedForInAnEndedSessionFillsNoStore) {
  struct Case {
    const char* name;
    const char* body;
    std::function<void()> send;
    std::function<bool()> known;
  };
  const std::vector<Case> cases = {
      {"profile", R"({"success":true,"message":"","data":{"userId":"u1","userName":"Ann"}})",
       [&] { api->GetProfile_Get(); }, [&] { return api->profile.Known(); }},
      {"shop list", R"({"success":true,"message":"","data":{"emojis":[{"_id":"e1"}]}})",
       [&] { api->ShopData_Get(); }, [&] { return api->shop.Known(); }},
      {"friends", R"({"success":true,"message":"","data":[{"_id":"u2","userName":"Bo"}]})",
       [&] { api->FriendsList_Post(""); }, [&] { return api->friends.Friends().known; }},
      {"game requests", R"({"success":true,"message":"","data":[{"_id":"r1","userId":"u2"}]})",
       [&] { api->GameRequests_Post(""); }, [&] { return api->friends.Requests().known; }},
      {"blocked", R"({"success":true,"message":"","data":[{"_id":"u3"}]})",
       [&] { api->BlockedUsers_Get(); }, [&] { return api->friends.Blocked().known; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignIn(LoginType::email);
    server->Script(Reply(200, c.body));
    c.send();
    // Answers are handed over in the frame's network step, so this comes first.
    session::EndSession(*app, session::kRestUnauthorized);
    SignIn(LoginType::email);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(c.known());
    // Asked for in this session, the same answer fills it.
    server->Script(Reply(200, c.body));
    c.send();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(c.known());
    session::EndSession(*app, session::kRestUnauthorized);
  }
}

TEST_F(PipelineTest, TheProfileCopyHoldsTheLastGoodAnswerByteForByte) {
  const std::string body = "{\"success\":true, \"message\":\"\",\n\t\"data\":{\"userName\":\"Zuhura \xc3\xa9\\u00e9\"}}  ";
  server->Script(Reply(200, body));
  api->GetProfile_Get(nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(RestAPIManager::LoadProfileResponse(), body);

  server->Script(Reply(200, R"({"success":false,"message":"Profile locked"})"));
  api->GetProfile_Get(nullptr);
  ASSERT_TRUE(Settle());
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
    api->PurchaseItem_Post("item-" + std::to_string(i), [&](auto& r) { answered.push_back(r ? r->message : ""); });
  }
  ASSERT_TRUE(Settle());
  ASSERT_EQ(answered.size(), 40u);
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(std::adjacent_find(answered.begin(), answered.end()), answered.end());
}

TEST_F(PipelineTest, ASecondManagerGivesWayToTheFirst) {
  EXPECT_EQ(RestAPIManager::Create(*app), api);
  EXPECT_EQ(app->rest, api);
  ASSERT_TRUE(SessionHooks::deleteProfileResponse);
  RestAPIManager::SaveProfileResponse("x");
  SessionHooks::deleteProfileResponse();
  EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
}

namespace {
// A menu flow written as the match flows are: each call awaited in turn.
engine::Task BuyThenReload(RestAPIManager* api, std::vector<std::string>* steps) {
  auto bought = co_await api->PurchaseItem_Post("item-1");
  steps->push_back(bought ? "bought " + std::to_string(bought->data.coins) : "refused: " + bought.Error().message);
  auto shop = co_await api->ShopData_Get();
  steps->push_back(shop ? "shop" : "no shop");
}

engine::Task AwaitProfile(RestAPIManager* api, std::optional<RestError>* error) {
  auto profile = co_await api->GetProfile_Get();
  if (!profile) *error = profile.Error();
}
}  // namespace

TEST_F(PipelineTest, ATaskAwaitsEachCallInTurnAndIsNeverLeftWaiting) {
  server->Script(Reply(400, R"({"success":false,"message":"Not enough coins"})"));
  server->Script(Reply(200, R"({"success":true,"message":"","data":{}})"));
  std::vector<std::string> steps;
  auto owner = eng->Scenes().PersistentRoot()->AddChild<engine::Node>("buyer");
  auto flow = eng->Tasks().Start(owner, BuyThenReload(api, &steps));
  ASSERT_TRUE(StepUntil([&] { return !flow.Running(); }));
  EXPECT_EQ(steps, (std::vector<std::string>{"refused: Not enough coins", "shop"}));
  EXPECT_EQ(server->RequestCount(), 2u);

  // The client goes away with the request in flight: the awaiting task still ends.
  auto never = Reply(200, R"({"success":true,"message":""})");
  never.delay = 5s;
  server->Script(never);
  std::optional<RestError> error;
  auto waiting = eng->Tasks().Start(nullptr, AwaitProfile(api, &error));
  ASSERT_TRUE(server->WaitForRequests(3));
  api->GetNode()->Destroy();
  ASSERT_TRUE(StepUntil([&] { return !waiting.Running(); }, 3s));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind, RestFailure::Transport);
}
