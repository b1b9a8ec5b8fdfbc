#pragma once
// Answers of the account endpoints: sign-up, login, password recovery, profile, logout,
// deletion and the referral code.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "backend/response/envelope.h"
#include "engine/json/Record.h"

namespace halvorn::api::response {

struct Userinfo {
  std::string userId;
};
BOOST_DESCRIBE_STRUCT(Userinfo, (), (userId))

struct SignUpResponse : BaseResponse {
  Userinfo data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(SignUpResponse, (BaseResponse), (data))

struct Token {
  std::string token;        // the access token, without the "Bearer " prefix
  bool firstLogin = false;  // true on the account's first login
};
BOOST_DESCRIBE_STRUCT(Token, (), (token, firstLogin))

struct LoginResponse : BaseResponse {
  Token data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(LoginResponse, (BaseResponse), (data))

struct ForgotPasswordResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(ForgotPasswordResponse, (BaseResponse), (data))

struct ResetPasswordResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(ResetPasswordResponse, (BaseResponse), (data))

struct OtpData {
  std::string type;    // not read
  std::string userId;  // sent back by the password reset
};
BOOST_DESCRIBE_STRUCT(OtpData, (), (type, userId))

struct OtpResponse : BaseResponse {
  OtpData data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(OtpResponse, (BaseResponse), (data))

struct EmojiPurchased {
  std::string _id;
  std::string name;
  std::string imageUrl;  // relative to the REST base
};
BOOST_DESCRIBE_STRUCT(EmojiPurchased, (), (_id, name, imageUrl))

struct UserData {
  std::string userId;
  std::string userName;
  std::string country;  // a country name
  std::string day;      // date of birth as chosen in the drop-downs
  std::string month;
  std::string year;
  std::string fullName;
  std::string profileImage;  // a full address when it contains "https", else a path relative to the REST base
  std::string avatar;        // built-in avatar id
  int coins = 0;
  bool completeProfile = false;  // not read
  std::string selfRefferalCode;  // the player's own code to share
  std::vector<EmojiPurchased> emojiPurchased;
  std::string badge;
  bool firstLogin = false;  // not read
};
BOOST_DESCRIBE_STRUCT(UserData, (),
                      (userId, userName, country, day, month, year, fullName, profileImage, avatar, coins,
                       completeProfile, selfRefferalCode, emojiPurchased, badge, firstLogin))

struct ProfileResponse : BaseResponse {
  UserData data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(ProfileResponse, (BaseResponse), (data))

struct LogOutResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(LogOutResponse, (BaseResponse), (data))

struct DeleteAccountResponse : BaseResponse {
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(DeleteAccountResponse, (BaseResponse), (data))

// Declared on its own, not as a BaseResponse.
struct ReferralCodeResponse {
  bool success = false;
  std::string message;
  engine::json::Any data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(ReferralCodeResponse, (), (success, message, data))

// The player's own limits on play for coins ("api/v1/user/stake-controls"): 0 is off; a
// pending value of -1 is nothing waiting. Moments are seconds from now.
struct StakeControls {
  int dailyStakeLimit = 0;
  int dailyLossLimit = 0;
  int pendingStakeLimit = -1;
  int pendingLossLimit = -1;
  int pendingInSeconds = 0;
  int coolDownLeftSeconds = 0;
  int stakedToday = 0;
  int lostToday = 0;
  int resetsInSeconds = 0;
};
BOOST_DESCRIBE_STRUCT(StakeControls, (), (dailyStakeLimit, dailyLossLimit, pendingStakeLimit, pendingLossLimit,
                                          pendingInSeconds, coolDownLeftSeconds, stakedToday, lostToday,
                                          resetsInSeconds))

struct StakeControlsResponse : BaseResponse {
  StakeControls data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(StakeControlsResponse, (BaseResponse), (data))

}  // namespace halvorn::api::response

// ---- what the account endpoints send: the form fields, in the order sent
namespace halvorn::api::request {

struct SignUpRequest {
  std::string email;
  std::string password;
  std::string refferal;  // sent even when empty
};
BOOST_DESCRIBE_STRUCT(SignUpRequest, (), (email, password, refferal))

// The fields every login sends, then those of its kind: guest the user name; e-mail the
// address and password; Google and Apple the social id, the name, picture and address
// when the identity service gave them, the country, and the provider's ID token, which is
// what the backend believes.
struct LoginRequest {
  std::string deviceToken;
  std::string type;
  std::string language;
  std::string deviceType;
  std::optional<std::string> socialId;
  std::optional<std::string> userName;
  std::optional<std::string> profilePicture;
  std::optional<std::string> email;
  std::optional<std::string> password;
  std::optional<std::string> country;
  std::optional<std::string> idToken;
};
BOOST_DESCRIBE_STRUCT(LoginRequest, (),
                      (deviceToken, type, language, deviceType, socialId, userName, profilePicture, email, password,
                       country, idToken))

// Complete and edit profile; the picture, when there is one, travels as the form's file
// instead of the avatar id.
struct ProfileRequest {
  std::string fullName;
  std::string userName;
  std::string month;
  std::string day;
  std::string year;
  std::string country;
  std::optional<std::string> avatar;
};
BOOST_DESCRIBE_STRUCT(ProfileRequest, (), (fullName, userName, month, day, year, country, avatar))

struct ForgotPasswordRequest {
  std::string email;
};
BOOST_DESCRIBE_STRUCT(ForgotPasswordRequest, (), (email))

struct OtpRequest {
  std::string otp;
  std::string email;
};
BOOST_DESCRIBE_STRUCT(OtpRequest, (), (otp, email))

struct ResetPasswordRequest {
  std::string password;
  std::string userId;
};
BOOST_DESCRIBE_STRUCT(ResetPasswordRequest, (), (password, userId))

struct ReferralCodeRequest {
  std::string refferal;
};
BOOST_DESCRIBE_STRUCT(ReferralCodeRequest, (), (refferal))

// A field left out stays as it is: "off" or a whole number of coins; "24h" or "7d".
struct StakeControlsRequest {
  std::optional<std::string> dailyStakeLimit;
  std::optional<std::string> dailyLossLimit;
  std::optional<std::string> coolDown;
};
BOOST_DESCRIBE_STRUCT(StakeControlsRequest, (), (dailyStakeLimit, dailyLossLimit, coolDown))

}  // namespace halvorn::api::request
