#pragma once
// A card of the player's hand in a "selfMatchDetails" snapshot.
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct Card_Smd : WireCard<Card_Smd> {};

}  // namespace halvorn::socket::responses
