// Every reader of the backend's REST answers. The first byte picks the record, the rest
// is the answer text, read twice over the same record so that the reading-over paths
// (a second answer meeting the fields of the first) are exercised as well.
// fuzz-sources: src/backend/response/*.cpp src/online/responses/*.cpp src/engine/socketio/SafeJson.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/response/BaseResponse.h"
#include "backend/response/SignUpResponse.h"
#include "backend/response/LoginResponse.h"
#include "backend/response/ForgotPasswordResponse.h"
#include "backend/response/ResetPasswordResponse.h"
#include "backend/response/OtpResponse.h"
#include "backend/response/ProfileResponse.h"
#include "backend/response/LogOutResponse.h"
#include "backend/response/DeleteAccountResponse.h"
#include "backend/response/ReferralCodeResponse.h"
#include "backend/response/LeaderBoardResponse.h"
#include "backend/response/AddFriendResponse.h"
#include "backend/response/FriendsListResponse.h"
#include "backend/response/BlockedUsersResponse.h"
#include "backend/response/BlockUnBlockResponse.h"
#include "backend/response/SendRequestResponse.h"
#include "backend/response/GameRequestsResponse.h"
#include "backend/response/ShopResponse.h"
#include "backend/response/ItemPurchaseResponse.h"
#include "backend/response/NotificationResponse.h"
#include "backend/response/TournamentResponse.h"
#include "backend/response/TournamentRegisterResponse.h"
#include "backend/response/TournamentSpectateResponse.h"
#include "backend/response/TournamentFixtureResponse.h"

namespace {

using namespace halvorn::api::response;

template <class Record>
void ReadOver(std::string_view text) {
  Record record;
  record.ReadText(text);
  record.ReadText(text.substr(text.size() / 2));
  record.ReadText(text);
}

void ReadFixture(std::string_view text) {
  TournamentFixtureResponse record = TournamentFixtureResponse::FromText(text);
  (void)record;
}

using Reader = void (*)(std::string_view);
constexpr Reader kReaders[] = {
    &ReadOver<BaseResponse>,
    &ReadOver<SignUpResponse>,
    &ReadOver<LoginResponse>,
    &ReadOver<ForgotPasswordResponse>,
    &ReadOver<ResetPasswordResponse>,
    &ReadOver<OtpResponse>,
    &ReadOver<ProfileResponse>,
    &ReadOver<LogOutResponse>,
    &ReadOver<DeleteAccountResponse>,
    &ReadOver<ReferralCodeResponse>,
    &ReadOver<LeaderBoardResponse>,
    &ReadOver<AddFriendResponse>,
    &ReadOver<FriendsListResponse>,
    &ReadOver<BlockedUsersResponse>,
    &ReadOver<BlockUnBlockResponse>,
    &ReadOver<SendRequestResponse>,
    &ReadOver<GameRequestsResponse>,
    &ReadOver<ShopResponse>,
    &ReadOver<ItemPurchaseResponse>,
    &ReadOver<NotificationResponse>,
    &ReadOver<TournamentResponse>,
    &ReadOver<TournamentRegisterResponse>,
    &ReadOver<TournamentSpectateResponse>,
    &ReadFixture,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Reader reader = kReaders[data[0] % (sizeof(kReaders) / sizeof(kReaders[0]))];
  reader(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
