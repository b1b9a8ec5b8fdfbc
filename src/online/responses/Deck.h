#pragma once
// A card of the draw pile in "gameStart", "updatedMatchDetails" and "roundWinner".
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct Deck : WireCard<Deck> {};

}  // namespace halvorn::socket::responses
