#pragma once
// The one client of the backend's REST interface. Every endpoint operation builds its
// form, goes through APIRequest (reachability, loading screen, token and language
// headers, status handling) and reads the answer into its record of the
// APIResponseAllocator. Operations return at once and call back on the main thread, in
// the frame loop's network step; a failure calls nothing back and ends in a popup or a
// log line instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/APIResponseAllocator.h"
#include "backend/Form.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/http/HttpClient.h"
#include "engine/json/Json.h"
#include "online/responses/tournament.h"
#include "shell/Enums.h"

struct RestAPISettings {
  engine::HttpClientSettings http;
  // The backend is given this long to answer; an expired request counts as a transport
  // failure, so the loading screen never stays up for a server that never answers.
  // Picture downloads get the same default (HttpClientSettings).
  double timeoutSeconds = engine::kDefaultRequestTimeoutSeconds;
};

class RestAPIManager : public engine::Component {
 public:
  static inline RestAPIManager* instance = nullptr;

  // The single instance under the engine's persistent root; a later call returns the
  // first one (its own node destroyed). Installs the session hook that drops the profile.
  static RestAPIManager* Create(RestAPISettings settings = {});
  ~RestAPIManager() override;
  void OnDestroy() override;

  using OnSuccess = std::function<void(const std::string& responseString, const std::string& responseCode)>;
  template <class Record>
  using Callback = std::function<void(Record&)>;

  // ---- paths, relative to BASE_URL ---------------------------------------------------
  static constexpr const char* Root_URL_SignUp = "api/v1/user/signup";
  static constexpr const char* Root_URL_LogIn = "api/v1/user/login";
  static constexpr const char* Root_URL_ForgotPassword = "api/v1/user/forgot";
  static constexpr const char* Root_URL_ResetPassword = "api/v1/user/reset";
  static constexpr const char* Root_URL_Otp = "api/v1/user/verify-otp";
  static constexpr const char* Root_URL_CompleteProfile = "api/v1/user/completeProfile";
  static constexpr const char* Root_URL_GetProfile = "api/v1/user/getProfile";
  static constexpr const char* Root_URL_EditProfile = "api/v1/user/editProfile";
  static constexpr const char* Root_URL_LogOut = "api/v1/user/logout";
  static constexpr const char* Root_URL_DeleteAccount = "api/v1/user/delete";
  static constexpr const char* Root_URL_RefferalCode = "api/v1/user/refferal";
  static constexpr const char* Root_URL_Leaderboard = "api/v1/friend/leaderBoard";
  static constexpr const char* Root_URL_AddFriend = "api/v1/friend/addFriend";
  static constexpr const char* Root_URL_BlockUser = "api/v1/friend/block-user";
  static constexpr const char* Root_URL_UnBlockUser = "api/v1/friend/unblock-user";
  static constexpr const char* Root_URL_Friends = "api/v1/friend/list";
  static constexpr const char* Root_URL_BlockedUsers = "api/v1/friend/blocked-list";
  static constexpr const char* Root_URL_SendRequest = "api/v1/friend/game-request";
  static constexpr const char* Root_URL_GameRequests = "api/v1/friend/game-request-list";
  static constexpr const char* Root_URL_ShopData = "api/v1/user/shop-list";
  static constexpr const char* Root_URL_PurchaseItem = "api/v1/user/shop-purchase";
  static constexpr const char* Root_URL_Notifications = "api/v1/user/notification-list";
  static constexpr const char* Root_URL_Tournaments = "api/v1/admin/tournament-list";
  static constexpr const char* Root_URL_Register_Tournament = "api/v1/user/register-tournament";
  static constexpr const char* Root_URL_SpectateTournament = "api/v1/admin/fixture-screen";
  static constexpr const char* Root_URL_TournamentFixture = "api/v1/user/get-fixture-data";
  static constexpr const char* Root_URL_StakeControls = "api/v1/user/stake-controls";

  static constexpr const char* kProfileFileName = "profile.txt";
  static constexpr float kHideLoaderDelay = 0.5f;

  APIResponseAllocator responseHandler;

  // The backend's base address (scheme, host, path prefix, ending with a slash).
  static std::string BASE_URL();
  // The stored header value ("Bearer " + token), empty when none. Never log it.
  // Where a picture the backend names is fetched: an address containing "https" (a
  // social sign-in picture) as it stands, any other path under BASE_URL.
  static std::string PictureAddress(const std::string& path);
  static std::string AuthToken();
  static void SetAuthToken(const std::string& value);

  // Sends one request: GET without a form, POST with one. `authToken` none sends no
  // token header. The callback gets the body and the status as a decimal string, for
  // every status but 400 and 401 (handled here); transport failures, empty bodies and
  // HTML pages call nothing.
  void APIRequest(const std::string& url, std::optional<std::string> authToken, std::optional<APIForm> form,
                  OnSuccess callback, bool showLoading, float hideLoaderDelay);

  // Whether the device has a network at all (it does not probe the backend). On the
  // desktop: a non-loopback interface is up, or the backend itself is on loopback.
  static bool IsConnectedToInternet();
  // Replaces the reachability answer (tests); empty restores the real one.
  static inline std::function<bool()> reachabilityOverride;

  static void SaveProfileResponse(const std::string& response);
  static std::string LoadProfileResponse();
  static void DeleteProfileResponse();

  // Raised when a request ends without an answer (the backend is not there, or it did not
  // answer in time), after the connection message is shown.
  engine::Event<> onTransportFailure;

  // Requests sent whose answers have not been handled yet.
  std::size_t PendingRequests() const;

  // ---- account ------------------------------------------------------------------------
  using Response = halvorn::api::response::BaseResponse;
  void SignUp_Post(const std::string& email, const std::string& password, const std::string& referralCode,
                   Callback<halvorn::api::response::SignUpResponse> callback);
  // `idToken`: a Google or Apple login's ID token (SocialLogin), sent as "idToken" after
  // the other fields; the backend logs nobody in by a social id alone.
  void Login_Post(LoginType loginType, const std::string& email, const std::string& password,
                  const std::string& socialID, const std::string& userName, const std::string& profile,
                  const std::string& country, Callback<halvorn::api::response::LoginResponse> callback,
                  const std::string& idToken = {});
  // `profilePicture` holds PNG bytes; when given it is sent instead of the avatar id.
  void CompleteProfile_Post(const std::string& fullName, const std::string& userName, const std::string& month,
                            const std::string& day, const std::string& year, const std::string& country,
                            std::optional<std::vector<std::uint8_t>> profilePicture, const std::string& avatarId,
                            Callback<halvorn::api::response::ProfileResponse> callback);
  void GetProfile_Get(Callback<halvorn::api::response::ProfileResponse> callback);
  void EditProfile_Post(const std::string& fullName, const std::string& userName, const std::string& month,
                        const std::string& day, const std::string& year, const std::string& country,
                        std::optional<std::vector<std::uint8_t>> profilePicture, const std::string& avatarId,
                        Callback<halvorn::api::response::ProfileResponse> callback);
  void ForgotPassword_Post(const std::string& email, Callback<halvorn::api::response::ForgotPasswordResponse> callback);
  void OtpVerification_Post(const std::string& otp, const std::string& email,
                            Callback<halvorn::api::response::OtpResponse> callback);
  void ResetPassword_Post(const std::string& password, Callback<halvorn::api::response::ResetPasswordResponse> callback);
  void Logout_Get(Callback<halvorn::api::response::LogOutResponse> callback);
  void DeleteAccount_Get(Callback<halvorn::api::response::DeleteAccountResponse> callback);
  void RefferalCode_Post(const std::string& referralCode, Callback<halvorn::api::response::ReferralCodeResponse> callback);
  // The stake controls, or null when the backend has none (it answers 404 or not at all):
  // no popup either way, the caller keeps the settings hidden.
  void StakeControls_Get(std::function<void(const halvorn::api::response::StakeControlsResponse*)> callback);
  // A change; the backend's refusal is shown like any other.
  void StakeControls_Post(const halvorn::api::request::StakeControlsRequest& change,
                          Callback<halvorn::api::response::StakeControlsResponse> callback);

  // ---- social, shop, notifications, tournaments ---------------------------------------
  void LeaderBoard_Post(const std::string& status, const std::string& searchKey,
                        Callback<halvorn::api::response::LeaderBoardResponse> callback);
  void AddFriend_Post(const std::string& userId, Callback<halvorn::api::response::AddFriendResponse> callback);
  void BlockUser_Post(const std::string& userId, Callback<halvorn::api::response::BlockUnBlockResponse> callback);
  void UnBlockUser_Post(const std::string& userId, Callback<halvorn::api::response::BlockUnBlockResponse> callback);
  void FriendsList_Post(const std::string& searchKey, Callback<halvorn::api::response::FriendsListResponse> callback);
  void BlockedUsers_Get(Callback<halvorn::api::response::BlockedUsersResponse> callback);
  void SendGameRequest_Post(const std::string& userId, int coins,
                            Callback<halvorn::api::response::SendRequestResponse> callback);
  void GameRequests_Post(const std::string& searchKey, Callback<halvorn::api::response::GameRequestsResponse> callback);
  void ShopData_Get(Callback<halvorn::api::response::ShopResponse> callback);
  void PurchaseItem_Post(const std::string& itemId, Callback<halvorn::api::response::ItemPurchaseResponse> callback);
  void Notifications_Post(int offset, Callback<halvorn::api::response::NotificationResponse> callback);
  void Tournaments_Get(bool showLoading, Callback<halvorn::api::response::TournamentResponse> callback);
  void Register_Tournament_Post(const std::string& id,
                                Callback<halvorn::api::response::TournamentRegisterResponse> callback);
  void TournamentSpectate_Post(const std::string& tournamentId, bool showloading,
                               Callback<halvorn::api::response::TournamentSpectateResponse> callback);
  void GetFixture(const std::string& tournamentId,
                  Callback<halvorn::socket::responses::TournamentFixtureResponse> callback);

 private:
  // An answer past the status handling, parsed once: the endpoint's handler reads its
  // record from the same root the envelope was read from (null when the body is not JSON).
  struct Answer {
    const std::string& body;
    const std::string& code;
    const engine::json::Value* root;
  };
  using AnswerHandler = std::function<void(const Answer&)>;
  void Send(const std::string& url, std::optional<std::string> authToken, std::optional<APIForm> form,
            AnswerHandler handler, bool showLoading, float hideLoaderDelay);
  template <class Record>
  AnswerHandler Standard(const char* logLabel, Record& record, Callback<Record> callback,
                         std::function<void(Record&, const std::string& body)> before = nullptr,
                         std::function<void(Record&, const std::string& body)> after = nullptr);
  void Complete(const engine::HttpResponse& response, const AnswerHandler& handler, bool showLoading,
                float hideLoaderDelay);
  void Unauthorized(const std::string& message);
  // Forgets what the signed-out player's answers left in the shared records.
  void ForgetSession();
  void Detach();

  // Made by the first request: starting the transport (and its TLS library) costs memory
  // that a session without a REST call never needs.
  engine::HttpClient& Http();
  std::unique_ptr<engine::HttpClient> http_;
  engine::HttpClientSettings httpSettings_;
  double timeoutSeconds_ = 30;
  engine::ListenerId pump_ = 0;
};
