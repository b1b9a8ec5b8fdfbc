/*
 * Keeps the latest answers of the REST client by value, so that they have a fixed address for as
 * long as the holder lives. RestAPIManager's handlers hold a reference to one member while a
 * request is under way and read the answer into it. A callback is handed that same record, so what
 * it sees changes with the next answer of the kind.
 */
#pragma once
// One record per kind of answer, created empty with the holder and read over by every
// answer of its kind (complete, get and edit profile share one).
#include "backend/response/account.h"
#include "backend/response/notification.h"
#include "backend/response/shop.h"
#include "backend/response/social.h"
#include "backend/response/tournament.h"
// Assigning an empty holder over this one clears every record in place, and references to the
// members stay valid.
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
  // Filled by both the block and the unblock request.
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
