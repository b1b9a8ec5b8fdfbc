#pragma once
// A card of the opponent's hand in a "selfMatchDetails" snapshot.
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct OpponentCard_Smd : WireCard<OpponentCard_Smd> {};

}  // namespace halvorn::socket::responses
