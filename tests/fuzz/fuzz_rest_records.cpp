// Every reader of the backend's REST answers. The first byte picks the record, the rest
// is the answer text, read twice over the same record so that the reading-over paths
// (a second answer meeting the fields of the first) are exercised as well.
// fuzz-sources: src/backend/response/*.cpp src/online/responses/*.cpp src/engine/json/*.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/response/Answer.h"
#include "backend/response/account.h"
#include "backend/response/notification.h"
#include "backend/response/shop.h"
#include "backend/response/social.h"
#include "backend/response/tournament.h"
#include "engine/json/Json.h"

namespace {

using namespace halvorn::api::response;

template <class Record>
void ReadOver(std::string_view text) {
  Record record;
  record.ReadText(text);
  record.ReadText(text.substr(text.size() / 2));
  record.ReadText(text);
  // The pipeline's path: the root parsed once, the envelope and the record read from it.
  if constexpr (requires { record.ReadRoot(nullptr); }) {
    auto root = engine::json::Parse(text, static_cast<std::size_t>(-1));
    BaseResponse envelope;
    ReadAnswer(root ? &*root : nullptr, envelope);
    record.ReadRoot(root ? &*root : nullptr);
  }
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
