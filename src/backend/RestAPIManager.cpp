#include "backend/RestAPIManager.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "backend/response/Answer.h"
#include "engine/Engine.h"
#include "engine/Network.h"
#include "engine/Services.h"
#include "engine/json/Record.h"
#include "shell/DebugMessage.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/Session.h"
#include "shell/SessionHooks.h"
#include "shell/State.h"

namespace response = halvorn::api::response;
namespace request = halvorn::api::request;

namespace {

// A body is logged whole up to this size; the backend is not trusted to keep answers
// small, and a log line of megabytes helps nobody.
constexpr std::size_t kMaxLoggedBody = 64 * 1024;

std::string Loggable(const std::string& body) {
  if (body.size() <= kMaxLoggedBody) return body;
  return body.substr(0, kMaxLoggedBody) + "... (" + std::to_string(body.size()) + " bytes)";
}

std::string LanguageCode() { return PlayerState::gameLanguage() == GameLanguage::Swahili ? "sw" : "en"; }

const char* LoginTypeName(LoginType type) {
  switch (type) {
    case LoginType::guest: return "guest";
    case LoginType::google: return "google";
    case LoginType::apple: return "apple";
    case LoginType::email: return "email";
    case LoginType::None: return "none";
  }
  return "none";
}

// The running platform's name in lower case, as the login reports it.
const char* PlatformName() {
#if defined(__ANDROID__)
  return "android";
#elif defined(__APPLE__)
  return "osx";
#elif defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

// The push token the notification service delivered; empty when none has arrived.
std::string DeviceToken() {
  auto* eng = engine::Engine::Current();
  return eng ? eng->Prefs().GetString(SavePointsKey::FirebaseToken) : std::string();
}

// The login answer as logged: the token's value is left out, whatever else it holds.
std::string LoginLogText(const engine::json::Value* root, std::size_t size) {
  if (!root || !root->IsObject()) return "(not JSON, " + std::to_string(size) + " bytes)";
  std::string out = "{";
  bool first = true;
  root->ForEachField([&](std::string_view key, engine::json::Value value) {
    if (!first) out += ',';
    first = false;
    engine::json::AppendQuoted(out, key);
    out += ':';
    if (key != "data" || !value.IsObject()) {
      out += value.Text();
      return;
    }
    out += '{';
    bool firstInData = true;
    value.ForEachField([&](std::string_view dataKey, engine::json::Value dataValue) {
      if (!firstInData) out += ',';
      firstInData = false;
      engine::json::AppendQuoted(out, dataKey);
      out += ':';
      out += dataKey == "token" ? std::string("\"\"") : dataValue.Text();
    });
    out += '}';
  });
  out += '}';
  return Loggable(out);
}

// A token goes into a request header as it is; one that is empty or holds anything but
// visible ASCII would make every later request fail or smuggle a header.
bool UsableToken(const std::string& token) {
  if (token.empty() || token.size() > 8192) return false;
  for (unsigned char c : token)
    if (c <= 0x20 || c >= 0x7f) return false;
  return true;
}

bool IsLoopbackHost(const std::string& url) {
  std::string rest = url;
  if (auto at = rest.find("://"); at != std::string::npos) rest = rest.substr(at + 3);
  rest = rest.substr(0, rest.find('/'));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  std::string host;
  if (!rest.empty() && rest.front() == '[') {
    host = rest.substr(1, rest.find(']') == std::string::npos ? std::string::npos : rest.find(']') - 1);
  } else {
    host = rest.substr(0, rest.find(':'));
  }
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool HasNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
    if (!it->ifa_addr) continue;
    const int family = it->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = it->ifa_flags;
    found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return found;
}

void ShowFailure(const std::string& message) {
  if (message.empty()) {
    HelperUtil::ShowMessage("serverError", nullptr, true, false, false, false);
  } else {
    HelperUtil::ShowMessage(message, nullptr, true, false, false, true);
  }
}

// The secondary popup with the backend's text; an answer without one gets the localized
// "serverError", never an empty popup.
void ShowSecondaryFailure(const std::string& message) {
  if (message.empty()) {
    HelperUtil::ShowSecondaryMessage("serverError", nullptr, true, false, false, false);
  } else {
    HelperUtil::ShowSecondaryMessage(message, nullptr, true, false, false, true);
  }
}

}  // namespace

// ---- lifetime --------------------------------------------------------------------------

RestAPIManager* RestAPIManager::Create(RestAPISettings settings) {
  auto& eng = engine::Engine::Get();
  auto* node = eng.Scenes().PersistentRoot()->AddChild<engine::Node>("RestAPIManager");
  if (instance) {
    node->Destroy();
    return instance;
  }
  auto* self = node->AddComponent<RestAPIManager>();
  self->httpSettings_ = std::move(settings.http);
  self->timeoutSeconds_ = settings.timeoutSeconds;
  self->pump_ = eng.AddPump([self] {
    if (instance == self && self->http_) self->http_->Poll();
  });
  instance = self;
  SessionHooks::deleteProfileResponse = [] {
    DeleteProfileResponse();
    if (instance) instance->ForgetSession();
  };
  return self;
}

RestAPIManager::~RestAPIManager() { Detach(); }

engine::HttpClient& RestAPIManager::Http() {
  if (!http_) http_ = std::make_unique<engine::HttpClient>(httpSettings_);
  return *http_;
}
void RestAPIManager::OnDestroy() { Detach(); }

void RestAPIManager::Detach() {
  if (instance != this) return;
  instance = nullptr;
  if (auto* eng = engine::Engine::Current(); eng && pump_) eng->RemovePump(pump_);
  pump_ = 0;
  SessionHooks::deleteProfileResponse = nullptr;
}

std::size_t RestAPIManager::PendingRequests() const { return http_ ? http_->Pending() : 0; }

// ---- properties ------------------------------------------------------------------------

std::string RestAPIManager::BASE_URL() {
  return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetRestAPIURL() : std::string();
}

std::string RestAPIManager::PictureAddress(const std::string& path) {
  // Absolute only when the address begins with the scheme; "https" anywhere else (a file
  // named so, a query) is part of a path on the backend.
  static constexpr std::string_view kScheme = "https://";
  const bool absolute = path.size() > kScheme.size() &&
                        std::equal(kScheme.begin(), kScheme.end(), path.begin(), [](char a, char b) {
                          return a == std::tolower(static_cast<unsigned char>(b));
                        });
  if (absolute) return path;
  return BASE_URL() + path;
}

std::string RestAPIManager::AuthToken() { return session::GetAuthToken(); }
void RestAPIManager::SetAuthToken(const std::string& value) { session::SetAuthToken(value); }

bool RestAPIManager::IsConnectedToInternet() {
  if (reachabilityOverride) return reachabilityOverride();
  if (!engine::network::IsUp()) return false;
  // The stand-in backend runs on this machine: no network is needed to reach it.
  if (IsLoopbackHost(BASE_URL())) return true;
  return HasNetworkInterface();
}

// ---- profile copy ----------------------------------------------------------------------

void RestAPIManager::SaveProfileResponse(const std::string& response) {
  if (!engine::EnsureDirectory(engine::DataFolder::Path(), true) ||
      !engine::WriteFileAtomic(engine::DataFolder::File(kProfileFileName), response, true)) {
    DebugMessage::LogWarning("Cannot save the profile copy:::");
  }
}

std::string RestAPIManager::LoadProfileResponse() {
  return engine::ReadFile(engine::DataFolder::File(kProfileFileName)).value_or(std::string());
}

void RestAPIManager::DeleteProfileResponse() {
  std::error_code ec;
  std::filesystem::remove(engine::DataFolder::File(kProfileFileName), ec);
}

// ---- the request pipeline --------------------------------------------------------------

void RestAPIManager::APIRequest(const std::string& url, std::optional<std::string> authToken,
                                std::optional<APIForm> form, OnSuccess callback, bool showLoading,
                                float hideLoaderDelay) {
  Send(url, std::move(authToken), std::move(form),
       [callback = std::move(callback)](const Answer& answer) {
         if (callback) callback(answer.body, answer.code);
       },
       showLoading, hideLoaderDelay);
}

void RestAPIManager::Send(const std::string& url, std::optional<std::string> authToken, std::optional<APIForm> form,
                          AnswerHandler handler, bool showLoading, float hideLoaderDelay) {
  if (!IsConnectedToInternet()) {
    HelperUtil::ShowMessage("checkInternetConnection", nullptr, true, false, false, false);
    return;
  }
  engine::HttpRequest request;
  request.url = BASE_URL() + url;
  request.timeoutSeconds = timeoutSeconds_;
  if (showLoading) HelperUtil::ShowLoading(false, "loading", false);
  if (form) {
    request.method = engine::HttpMethod::Post;
    request.fields = std::move(form->fields);
    request.file = std::move(form->file);
  } else {
    request.method = engine::HttpMethod::Get;
  }
  if (authToken) request.headers.emplace_back("x-access-token", std::move(*authToken));
  request.headers.emplace_back("language", LanguageCode());
  Http().Send(std::move(request), [this, handler = std::move(handler), showLoading,
                                   hideLoaderDelay](const engine::HttpResponse& response) {
    Complete(response, handler, showLoading, hideLoaderDelay);
  });
}

void RestAPIManager::Complete(const engine::HttpResponse& response, const AnswerHandler& handler, bool showLoading,
                              float hideLoaderDelay) {
  if (showLoading) HelperUtil::CallAfterDelay([] { HelperUtil::HideLoading(); }, hideLoaderDelay);
  const std::string& body = response.body;
  if (!response.TransportOk() || body.empty() || body.find("DOCTYPE") != std::string::npos) {
    if (response.TransportOk()) {
      DebugMessage::Log("Server Error");
    } else {
      DebugMessage::Log("Server Error::: ", response.error);
    }
    // A backend that is not there must not look like a screen that ignores the player.
    if (!response.TransportOk()) {
      HelperUtil::ShowMessage("checkInternetConnection", nullptr, true, false, false, false);
      onTransportFailure.Invoke();
    }
    return;
  }
  // The one parse of this answer: the envelope here and the endpoint's record in the
  // handler both read this root, which lives until the next parse on this thread.
  const auto root = engine::json::Parse(body, response::kMaxAnswerBytes);
  const engine::json::Value* rootValue = root ? &*root : nullptr;
  response::BaseResponse envelope;
  response::ReadAnswer(rootValue, envelope);
  const std::string code = std::to_string(response.status);
  if (response.status == 401) {
    Unauthorized(envelope.message);
    return;
  }
  if (response.status == 400) {
    DebugMessage::Log("Response Code 400:::");
    ShowSecondaryFailure(envelope.message);
    HelperUtil::HideSecondaryLoading();
    return;
  }
  if (handler) handler(Answer{body, code, rootValue});
}

void RestAPIManager::Unauthorized(const std::string& message) {
  DebugMessage::Log("Response Code 401:::");
  ShowSecondaryFailure(message);
  session::EndSession(session::kRestUnauthorized);
}

void RestAPIManager::ForgetSession() { responseHandler = APIResponseAllocator{}; }

template <class Record>
RestAPIManager::AnswerHandler RestAPIManager::Standard(const char* logLabel, Record& record,
                                                       Callback<Record> callback,
                                                       std::function<void(Record&, const std::string&)> before,
                                                       std::function<void(Record&, const std::string&)> after) {
  return [logLabel, &record, callback = std::move(callback), before = std::move(before),
          after = std::move(after)](const Answer& answer) {
    if (DebugMessage::IsDebuggable()) DebugMessage::Log(std::string(logLabel) + Loggable(answer.body));
    if (!record.ReadRoot(answer.root)) DebugMessage::Log("Answer is not a JSON object:::");
    if (!record.success) {
      ShowFailure(record.message);
      return;
    }
    if (before) before(record, answer.body);
    if (callback) callback(record);
    if (after) after(record, answer.body);
  };
}

// ---- account ---------------------------------------------------------------------------

void RestAPIManager::SignUp_Post(const std::string& email, const std::string& password,
                                 const std::string& referralCode, Callback<response::SignUpResponse> callback) {
  Send(Root_URL_SignUp, std::nullopt, ToForm(request::SignUpRequest{email, password, referralCode}),
             Standard("Signup response::: ", responseHandler.signUpResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::Login_Post(LoginType loginType, const std::string& email, const std::string& password,
                                const std::string& socialID, const std::string& userName,
                                const std::string& profile, const std::string& country,
                                Callback<response::LoginResponse> callback, const std::string& idToken) {
  request::LoginRequest fields{DeviceToken(), LoginTypeName(loginType), LanguageCode(), PlatformName()};
  auto given = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v); };
  switch (loginType) {
    case LoginType::google:
    case LoginType::apple:
      fields.socialId = socialID;
      fields.userName = given(userName);
      fields.profilePicture = given(profile);
      fields.email = given(email);
      fields.country = country;
      fields.idToken = given(idToken);
      break;
    case LoginType::guest:
      fields.userName = userName;
      break;
    case LoginType::email:
      fields.email = email;
      fields.password = password;
      break;
    case LoginType::None:
      break;
  }
  APIForm form = ToForm(fields);
  auto& record = responseHandler.loginResponse;
  // Not the standard handling: the logged body must leave the token out, and an answer
  // that says success without a usable token is a failure, not a session.
  AnswerHandler handle = [&record, callback = std::move(callback)](const Answer& answer) {
    if (DebugMessage::IsDebuggable())
      DebugMessage::Log("Login response::: " + LoginLogText(answer.root, answer.body.size()));
    if (!record.ReadRoot(answer.root)) DebugMessage::Log("Answer is not a JSON object:::");
    if (record.success && !UsableToken(record.data.token)) {
      DebugMessage::Log("Login answer without a usable token:::");
      record.success = false;
      record.message.clear();
    }
    if (!record.success) {
      ShowFailure(record.message);
      return;
    }
    SetAuthToken("Bearer " + record.data.token);
    if (callback) callback(record);
  };
  Send(Root_URL_LogIn, std::nullopt, std::move(form), std::move(handle), true, kHideLoaderDelay);
}

namespace {
APIForm ProfileForm(const std::string& fullName, const std::string& userName, const std::string& month,
                    const std::string& day, const std::string& year, const std::string& country,
                    std::optional<std::vector<std::uint8_t>> profilePicture, const std::string& avatarId) {
  const bool picture = profilePicture && !profilePicture->empty();
  request::ProfileRequest fields{fullName, userName, month, day, year, country};
  if (!picture && !avatarId.empty()) fields.avatar = avatarId;
  APIForm form = ToForm(fields);
  if (picture) form.AddBinaryData("profileImage", std::move(*profilePicture), "profileImage.png", "image/png");
  return form;
}
}  // namespace

void RestAPIManager::CompleteProfile_Post(const std::string& fullName, const std::string& userName,
                                          const std::string& month, const std::string& day, const std::string& year,
                                          const std::string& country,
                                          std::optional<std::vector<std::uint8_t>> profilePicture,
                                          const std::string& avatarId, Callback<response::ProfileResponse> callback) {
  Send(Root_URL_CompleteProfile, AuthToken(),
             ProfileForm(fullName, userName, month, day, year, country, std::move(profilePicture), avatarId),
             Standard("Complete profile response::: ", responseHandler.profileResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::GetProfile_Get(Callback<response::ProfileResponse> callback) {
  Send(Root_URL_GetProfile, AuthToken(), std::nullopt,
             Standard<response::ProfileResponse>("Get profile response::: ", responseHandler.profileResponse,
                                                 std::move(callback), nullptr,
                                                 [](response::ProfileResponse&, const std::string& body) {
                                                   SaveProfileResponse(body);
                                                 }),
             true, kHideLoaderDelay);
}

void RestAPIManager::EditProfile_Post(const std::string& fullName, const std::string& userName,
                                      const std::string& month, const std::string& day, const std::string& year,
                                      const std::string& country,
                                      std::optional<std::vector<std::uint8_t>> profilePicture,
                                      const std::string& avatarId, Callback<response::ProfileResponse> callback) {
  Send(Root_URL_EditProfile, AuthToken(),
             ProfileForm(fullName, userName, month, day, year, country, std::move(profilePicture), avatarId),
             Standard("Edit profile response::: ", responseHandler.profileResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::ForgotPassword_Post(const std::string& email, Callback<response::ForgotPasswordResponse> callback) {
  Send(Root_URL_ForgotPassword, AuthToken(), ToForm(request::ForgotPasswordRequest{email}),
             Standard("Forgot password response::: ", responseHandler.forgotPasswordResponse, std::move(callback)),
             true, kHideLoaderDelay);
}

void RestAPIManager::OtpVerification_Post(const std::string& otp, const std::string& email,
                                          Callback<response::OtpResponse> callback) {
  Send(Root_URL_Otp, AuthToken(), ToForm(request::OtpRequest{otp, email}),
             Standard("Otp response::: ", responseHandler.otpResponse, std::move(callback)), true, kHideLoaderDelay);
}

void RestAPIManager::ResetPassword_Post(const std::string& password, Callback<response::ResetPasswordResponse> callback) {
  Send(Root_URL_ResetPassword, AuthToken(), ToForm(request::ResetPasswordRequest{password, PlayerState::Id}),
             Standard("Reset password response::: ", responseHandler.resetPasswordResponse, std::move(callback)),
             true, kHideLoaderDelay);
}

void RestAPIManager::Logout_Get(Callback<response::LogOutResponse> callback) {
  Send(Root_URL_LogOut, AuthToken(), std::nullopt,
             Standard<response::LogOutResponse>("LogOut Response:::", responseHandler.logOutResponse,
                                                std::move(callback), nullptr,
                                                [this](response::LogOutResponse&, const std::string&) {
                                                  DeleteProfileResponse();
                                                  ForgetSession();
                                                }),
             true, kHideLoaderDelay);
}

void RestAPIManager::DeleteAccount_Get(Callback<response::DeleteAccountResponse> callback) {
  Send(Root_URL_DeleteAccount, AuthToken(), std::nullopt,
             Standard<response::DeleteAccountResponse>("Delete Account Response:::",
                                                       responseHandler.deleteAccountResponse, std::move(callback),
                                                       nullptr,
                                                       [this](response::DeleteAccountResponse&, const std::string&) {
                                                         DeleteProfileResponse();
                                                         ForgetSession();
                                                       }),
             false, kHideLoaderDelay);
}

void RestAPIManager::RefferalCode_Post(const std::string& referralCode,
                                       Callback<response::ReferralCodeResponse> callback) {
  Send(Root_URL_RefferalCode, AuthToken(), ToForm(request::ReferralCodeRequest{referralCode}),
             Standard("Referral Code Response::: ", responseHandler.referralCodeResponse, std::move(callback)), false,
             kHideLoaderDelay);
}

void RestAPIManager::StakeControls_Get(std::function<void(const response::StakeControlsResponse*)> callback) {
  Send(Root_URL_StakeControls, AuthToken(), std::nullopt,
       [callback = std::move(callback)](const Answer& answer) {
         // Each answer into a fresh record: the controls live in the screen that asked.
         response::StakeControlsResponse record;
         const bool ours = record.ReadRoot(answer.root) && record.success && answer.code == "200";
         if (callback) callback(ours ? &record : nullptr);
       },
       false, kHideLoaderDelay);
}

void RestAPIManager::StakeControls_Post(const request::StakeControlsRequest& change,
                                        Callback<response::StakeControlsResponse> callback) {
  Send(Root_URL_StakeControls, AuthToken(), ToForm(change),
       [callback = std::move(callback)](const Answer& answer) {
         response::StakeControlsResponse record;
         if (!record.ReadRoot(answer.root) || !record.success) {
           ShowFailure(record.message);
           return;
         }
         if (callback) callback(record);
       },
       true, kHideLoaderDelay);
}

// ---- social, shop, notifications, tournaments ------------------------------------------

void RestAPIManager::LeaderBoard_Post(const std::string& status, const std::string& searchKey,
                                      Callback<response::LeaderBoardResponse> callback) {
  Send(Root_URL_Leaderboard, AuthToken(), ToForm(request::LeaderBoardRequest{status, searchKey}),
             Standard("Leaderboard response::: ", responseHandler.leaderBoardResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::AddFriend_Post(const std::string& userId, Callback<response::AddFriendResponse> callback) {
  Send(Root_URL_AddFriend, AuthToken(), ToForm(request::FriendRequest{userId}),
             Standard("Add friend response::: ", responseHandler.addFriendResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::BlockUser_Post(const std::string& userId, Callback<response::BlockUnBlockResponse> callback) {
  Send(Root_URL_BlockUser, AuthToken(), ToForm(request::BlockRequest{userId}),
             Standard("Block user response::: ", responseHandler.blockUnBlockResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::UnBlockUser_Post(const std::string& userId, Callback<response::BlockUnBlockResponse> callback) {
  Send(Root_URL_UnBlockUser, AuthToken(), ToForm(request::BlockRequest{userId}),
             Standard("UnBlock user response::: ", responseHandler.blockUnBlockResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::FriendsList_Post(const std::string& searchKey, Callback<response::FriendsListResponse> callback) {
  Send(Root_URL_Friends, AuthToken(), ToForm(request::FriendsListRequest{searchKey}),
             Standard("Friends response::: ", responseHandler.friendsListResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::BlockedUsers_Get(Callback<response::BlockedUsersResponse> callback) {
  Send(Root_URL_BlockedUsers, AuthToken(), std::nullopt,
             Standard("Blocked users response::: ", responseHandler.blockedUsersResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::SendGameRequest_Post(const std::string& userId, int coins,
                                          Callback<response::SendRequestResponse> callback) {
  Send(Root_URL_SendRequest, AuthToken(), ToForm(request::SendGameRequest{userId, coins}),
             Standard("Send request response::: ", responseHandler.sendRequestResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::GameRequests_Post(const std::string& searchKey, Callback<response::GameRequestsResponse> callback) {
  Send(Root_URL_GameRequests, AuthToken(), ToForm(request::GameRequestsRequest{searchKey}),
             Standard("Game requests response::: ", responseHandler.gameRequestsResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::ShopData_Get(Callback<response::ShopResponse> callback) {
  Send(Root_URL_ShopData, AuthToken(), std::nullopt,
             Standard("Shop data response::: ", responseHandler.shopResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::PurchaseItem_Post(const std::string& itemId, Callback<response::ItemPurchaseResponse> callback) {
  Send(Root_URL_PurchaseItem, AuthToken(), ToForm(request::PurchaseItemRequest{itemId}),
             Standard("Item purchase response::: ", responseHandler.itemPurchaseResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::Notifications_Post(int offset, Callback<response::NotificationResponse> callback) {
  Send(Root_URL_Notifications, AuthToken(), ToForm(request::NotificationsRequest{offset}),
             Standard("Notifications response::: ", responseHandler.notificationResponse, std::move(callback)), true,
             kHideLoaderDelay);
}

void RestAPIManager::Tournaments_Get(bool showLoading, Callback<response::TournamentResponse> callback) {
  Send(Root_URL_Tournaments, AuthToken(), std::nullopt,
             Standard("Tournaments data response::: ", responseHandler.tournamentResponse, std::move(callback)),
             showLoading, kHideLoaderDelay);
}

void RestAPIManager::Register_Tournament_Post(const std::string& id,
                                              Callback<response::TournamentRegisterResponse> callback) {
  Send(Root_URL_Register_Tournament, AuthToken(), ToForm(request::TournamentRequest{id}),
             Standard("Register Tournament response::: ", responseHandler.tournamentRegisterResponse,
                      std::move(callback)),
             false, kHideLoaderDelay);
}

void RestAPIManager::TournamentSpectate_Post(const std::string& tournamentId, bool showloading,
                                             Callback<response::TournamentSpectateResponse> callback) {
  Send(Root_URL_SpectateTournament, AuthToken(), ToForm(request::TournamentRequest{tournamentId}),
             Standard("Tournament Spectate Response::: ", responseHandler.tournamentSpectateResponse,
                      std::move(callback)),
             showloading, kHideLoaderDelay);
}

void RestAPIManager::GetFixture(const std::string& tournamentId,
                                Callback<halvorn::socket::responses::TournamentFixtureResponse> callback) {
  APIForm form = ToForm(request::FixtureRequest{tournamentId});
  // A new record for every answer: the fixture screen keeps the one it was given.
  AnswerHandler handle = [callback = std::move(callback)](const Answer& answer) {
    if (DebugMessage::IsDebuggable())
      DebugMessage::Log("Tournament Fixture Response API::: " + Loggable(answer.body));
    halvorn::socket::responses::TournamentFixtureResponse record;
    response::ReadAnswer(answer.root, record);
    if (!record.success) {
      ShowFailure(record.message);
      return;
    }
    if (callback) callback(record);
  };
  Send(Root_URL_TournamentFixture, AuthToken(), std::move(form), std::move(handle), false, kHideLoaderDelay);
}
