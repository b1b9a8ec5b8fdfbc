#pragma once
// The one client of the backend's REST interface. Every endpoint operation builds its
// form, goes through Send (reachability, token and language headers, status handling)
// and reads the answer into a fresh record of its kind. Operations return at once with a
// RestCall that gives the caller the record or a typed error (RestResult.h), on the main
// thread in the frame loop's network step. What the player sees of a request (the
// loading screen, a popup) is the caller's to decide: nothing here shows any.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/Form.h"
#include "backend/FriendsStore.h"
#include "backend/ProfileStore.h"
#include "backend/RestResult.h"
#include "backend/ShopCatalogue.h"
#include "backend/response/account.h"
#include "backend/response/notification.h"
#include "backend/response/shop.h"
#include "backend/response/social.h"
#include "backend/response/tournament.h"
#include "configuration/Enums.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/http/HttpClient.h"
#include "engine/json/Json.h"
#include "online/responses/tournament.h"

struct RestAPISettings {
  engine::HttpClientSettings http;
  // The backend is given this long to answer; an expired request counts as a transport
  // failure, so the loading screen never stays up for a server that never answers.
  // Picture downloads get the same default (HttpClientSettings).
  double timeoutSeconds = engine::kDefaultRequestTimeoutSeconds;
};

class AppContext;

class RestAPIManager : public engine::Component {
 public:
  // The context's client under its engine's persistent root; a later call for the same
  // context returns the first one. Installs the session hook that drops the profile.
  static RestAPIManager* Create(AppContext& app, RestAPISettings settings = {});
  ~RestAPIManager() override;
  void OnDestroy() override;

  // Every operation returns the call, and hands its result to `callback` as well when
  // one is given.
  template <class Record>
  using Callback = RestReply<Record>;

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

  // The backend's base address (scheme, host, path prefix, ending with a slash).
  static std::string BASE_URL();
  // The stored header value ("Bearer " + token), empty when none. Never log it.
  // Where a picture the backend names is fetched: an address containing "https" (a
  // social sign-in picture) as it stands, any other path under BASE_URL.
  static std::string PictureAddress(const std::string& path);
  static std::string AuthToken();
  static void SetAuthToken(const std::string& value);

  // Whether the device has a network at all (it does not probe the backend). On the
  // desktop: a non-loopback interface is up, or the backend itself is on loopback.
  static bool IsConnectedToInternet();
  // Replaces the reachability answer (tests); empty restores the real one.
  static inline std::function<bool()> reachabilityOverride;

  static void SaveProfileResponse(const std::string& response);
  static std::string LoadProfileResponse();
  static void DeleteProfileResponse();

  // The player's profile from the last profile answer (or the saved copy).
  ProfileStore profile;
  // The shop's items from the last list answer, with the purchases confirmed since.
  ShopCatalogue shop;
  // The friends, game requests and blocked players from the last list answers, with the
  // blocks, unblocks and friends added confirmed since.
  FriendsStore friends;

  // Requests sent whose results have not been handed to their callers yet.
  std::size_t PendingRequests() const;

  // ---- account ------------------------------------------------------------------------
  using Response = halvorn::api::response::BaseResponse;
  RestCall<halvorn::api::response::SignUpResponse> SignUp_Post(const std::string& email, const std::string& password, const std::string& referralCode,
                   Callback<halvorn::api::response::SignUpResponse> callback = nullptr);
  // `idToken`: a Google or Apple login's ID token (SocialLogin), sent as "idToken" after
  // the other fields; the backend logs nobody in by a social id alone.
  RestCall<halvorn::api::response::LoginResponse> Login_Post(LoginType loginType, const std::string& email, const std::string& password,
                  const std::string& socialID, const std::string& userName, const std::string& profile,
                  const std::string& country, Callback<halvorn::api::response::LoginResponse> callback = nullptr,
                  const std::string& idToken = {});
  // `profilePicture` holds PNG bytes; when given it is sent instead of the avatar id.
  RestCall<halvorn::api::response::ProfileResponse> CompleteProfile_Post(const std::string& fullName, const std::string& userName, const std::string& month,
                            const std::string& day, const std::string& year, const std::string& country,
                            std::optional<std::vector<std::uint8_t>> profilePicture, const std::string& avatarId,
                            Callback<halvorn::api::response::ProfileResponse> callback = nullptr);
  RestCall<halvorn::api::response::ProfileResponse> GetProfile_Get(Callback<halvorn::api::response::ProfileResponse> callback = nullptr);
  RestCall<halvorn::api::response::ProfileResponse> EditProfile_Post(const std::string& fullName, const std::string& userName, const std::string& month,
                        const std::string& day, const std::string& year, const std::string& country,
                        std::optional<std::vector<std::uint8_t>> profilePicture, const std::string& avatarId,
                        Callback<halvorn::api::response::ProfileResponse> callback = nullptr);
  RestCall<halvorn::api::response::ForgotPasswordResponse> ForgotPassword_Post(const std::string& email, Callback<halvorn::api::response::ForgotPasswordResponse> callback = nullptr);
  RestCall<halvorn::api::response::OtpResponse> OtpVerification_Post(const std::string& otp, const std::string& email,
                            Callback<halvorn::api::response::OtpResponse> callback = nullptr);
  RestCall<halvorn::api::response::ResetPasswordResponse> ResetPassword_Post(const std::string& password, Callback<halvorn::api::response::ResetPasswordResponse> callback = nullptr);
  RestCall<halvorn::api::response::LogOutResponse> Logout_Get(Callback<halvorn::api::response::LogOutResponse> callback = nullptr);
  RestCall<halvorn::api::response::DeleteAccountResponse> DeleteAccount_Get(Callback<halvorn::api::response::DeleteAccountResponse> callback = nullptr);
  RestCall<halvorn::api::response::ReferralCodeResponse> RefferalCode_Post(const std::string& referralCode, Callback<halvorn::api::response::ReferralCodeResponse> callback = nullptr);
  // The stake controls; an older backend without them answers with an error page.
  RestCall<halvorn::api::response::StakeControlsResponse> StakeControls_Get(Callback<halvorn::api::response::StakeControlsResponse> callback = nullptr);
  RestCall<halvorn::api::response::StakeControlsResponse> StakeControls_Post(const halvorn::api::request::StakeControlsRequest& change,
                          Callback<halvorn::api::response::StakeControlsResponse> callback = nullptr);

  // ---- social, shop, notifications, tournaments ---------------------------------------
  RestCall<halvorn::api::response::LeaderBoardResponse> LeaderBoard_Post(const std::string& status, const std::string& searchKey,
                        Callback<halvorn::api::response::LeaderBoardResponse> callback = nullptr);
  RestCall<halvorn::api::response::AddFriendResponse> AddFriend_Post(const std::string& userId, Callback<halvorn::api::response::AddFriendResponse> callback = nullptr);
  RestCall<halvorn::api::response::BlockUnBlockResponse> BlockUser_Post(const std::string& userId, Callback<halvorn::api::response::BlockUnBlockResponse> callback = nullptr);
  RestCall<halvorn::api::response::BlockUnBlockResponse> UnBlockUser_Post(const std::string& userId, Callback<halvorn::api::response::BlockUnBlockResponse> callback = nullptr);
  RestCall<halvorn::api::response::FriendsListResponse> FriendsList_Post(const std::string& searchKey, Callback<halvorn::api::response::FriendsListResponse> callback = nullptr);
  RestCall<halvorn::api::response::BlockedUsersResponse> BlockedUsers_Get(Callback<halvorn::api::response::BlockedUsersResponse> callback = nullptr);
  RestCall<halvorn::api::response::SendRequestResponse> SendGameRequest_Post(const std::string& userId, int coins,
                            Callback<halvorn::api::response::SendRequestResponse> callback = nullptr);
  RestCall<halvorn::api::response::GameRequestsResponse> GameRequests_Post(const std::string& searchKey, Callback<halvorn::api::response::GameRequestsResponse> callback = nullptr);
  RestCall<halvorn::api::response::ShopResponse> ShopData_Get(Callback<halvorn::api::response::ShopResponse> callback = nullptr);
  RestCall<halvorn::api::response::ItemPurchaseResponse> PurchaseItem_Post(const std::string& itemId, Callback<halvorn::api::response::ItemPurchaseResponse> callback = nullptr);
  RestCall<halvorn::api::response::NotificationResponse> Notifications_Post(int offset, Callback<halvorn::api::response::NotificationResponse> callback = nullptr);
  RestCall<halvorn::api::response::TournamentResponse> Tournaments_Get(Callback<halvorn::api::response::TournamentResponse> callback = nullptr);
  RestCall<halvorn::api::response::TournamentRegisterResponse> Register_Tournament_Post(const std::string& id,
                                Callback<halvorn::api::response::TournamentRegisterResponse> callback = nullptr);
  RestCall<halvorn::api::response::TournamentSpectateResponse> TournamentSpectate_Post(const std::string& tournamentId,
                               Callback<halvorn::api::response::TournamentSpectateResponse> callback = nullptr);
  RestCall<halvorn::socket::responses::TournamentFixtureResponse> GetFixture(const std::string& tournamentId,
                  Callback<halvorn::socket::responses::TournamentFixtureResponse> callback = nullptr);

 private:
  AppContext* app_ = nullptr;
  // An answer past the status handling, parsed once: the endpoint's reader reads its
  // record from the same root the envelope was read from (null when the body is not JSON).
  struct Answer {
    const std::string& body;
    int status;
    const engine::json::Value* root;
  };
  template <class Record>
  using Reader = std::function<RestResult<Record>(const Answer&)>;
  template <class Record>
  RestCall<Record> Send(const std::string& url, std::optional<std::string> authToken, std::optional<APIForm> form,
                        Reader<Record> read, Callback<Record> callback,
                        std::function<void(const std::string& body)> after = nullptr);
  // The record of an answer, or Refused with the backend's message when it is not a
  // success. On a success `keep` runs before the caller has the record (and only when no
  // session has ended since the request went out: the stores hold the signed-in player's
  // own), `after` once it has.
  template <class Record>
  RestCall<Record> Standard(const char* url, bool withToken, std::optional<APIForm> form, const char* logLabel,
                            Callback<Record> callback, std::function<void(const std::string& body)> after = nullptr,
                            std::function<void(const Record&)> keep = nullptr);
  // What a profile answer leaves in the store.
  std::function<void(const halvorn::api::response::ProfileResponse&)> KeepProfile();
  // The error a finished request ends in before its endpoint reads it (no answer, no
  // body to read, 401, 400); none when the endpoint's reader takes the answer.
  std::optional<RestError> StatusFailure(const engine::HttpResponse& response, const std::string& message);
  void Detach();

  // Results that are known before any request goes out, handed over in the next network
  // step rather than inside the call.
  std::vector<std::function<void()>> early_;
  // Made by the first request: starting the transport (and its TLS library) costs memory
  // that a session without a REST call never needs.
  engine::HttpClient& Http();
  std::unique_ptr<engine::HttpClient> http_;
  engine::HttpClientSettings httpSettings_;
  double timeoutSeconds_ = 30;
  engine::ListenerId pump_ = 0;
};
