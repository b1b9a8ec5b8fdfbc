#pragma once
// One record per kind of answer, created empty with the holder and read over by every
// answer of its kind (complete, get and edit profile share one).
#include "backend/response/AddFriendResponse.h"
#include "backend/response/BaseResponse.h"
#include "backend/response/BlockUnBlockResponse.h"
#include "backend/response/BlockedUsersResponse.h"
#include "backend/response/DeleteAccountResponse.h"
#include "backend/response/ForgotPasswordResponse.h"
#include "backend/response/FriendsListResponse.h"
#include "backend/response/GameRequestsResponse.h"
#include "backend/response/ItemPurchaseResponse.h"
#include "backend/response/LeaderBoardResponse.h"
#include "backend/response/LogOutResponse.h"
#include "backend/response/LoginResponse.h"
#include "backend/response/NotificationResponse.h"
#include "backend/response/OtpResponse.h"
#include "backend/response/ProfileResponse.h"
#include "backend/response/ReferralCodeResponse.h"
#include "backend/response/ResetPasswordResponse.h"
#include "backend/response/SendRequestResponse.h"
#include "backend/response/ShopResponse.h"
#include "backend/response/SignUpResponse.h"
#include "backend/response/TournamentRegisterResponse.h"
#include "backend/response/TournamentResponse.h"
#include "backend/response/TournamentSpectateResponse.h"

struct APIResponseAllocator {
  halvorn::api::response::SignUpResponse signUpResponse;
  halvorn::api::response::LoginResponse loginResponse;
  halvorn::api::response::ForgotPasswordResponse forgotPasswordResponse;
  halvorn::api::response::ResetPasswordResponse resetPasswordResponse;
  halvorn::api::response::OtpResponse otpResponse;
  halvorn::api::response::ProfileResponse profileResponse;
  halvorn::api::response::LeaderBoardResponse leaderBoardResponse;
  halvorn::api::response::AddFriendResponse addFriendResponse;
  halvorn::api::response::FriendsListResponse friendsListResponse;
  halvorn::api::response::BlockUnBlockResponse blockUnBlockResponse;
  halvorn::api::response::BlockedUsersResponse blockedUsersResponse;
  halvorn::api::response::SendRequestResponse sendRequestResponse;
  halvorn::api::response::GameRequestsResponse gameRequestsResponse;
  halvorn::api::response::ShopResponse shopResponse;
  halvorn::api::response::ItemPurchaseResponse itemPurchaseResponse;
  halvorn::api::response::NotificationResponse notificationResponse;
  halvorn::api::response::TournamentResponse tournamentResponse;
  halvorn::api::response::TournamentRegisterResponse tournamentRegisterResponse;
  halvorn::api::response::LogOutResponse logOutResponse;
  halvorn::api::response::DeleteAccountResponse deleteAccountResponse;
  halvorn::api::response::ReferralCodeResponse referralCodeResponse;
  halvorn::api::response::TournamentSpectateResponse tournamentSpectateResponse;
};
