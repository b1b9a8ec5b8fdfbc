#pragma once
// A card of the opponent's hand in "gameStart".
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct OpponentCard : WireCard<OpponentCard> {};

}  // namespace halvorn::socket::responses
