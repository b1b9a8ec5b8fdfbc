#pragma once
// A card of the player's hand in "gameStart" and "updatedMatchDetails" (not the card widget).
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct Card : WireCard<Card> {};

}  // namespace halvorn::socket::responses
