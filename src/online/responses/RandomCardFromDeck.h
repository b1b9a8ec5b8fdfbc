#pragma once
// The card turned from the deck that settles the dominant suit; an empty `value` means none.
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct RandomCardFromDeck : WireCard<RandomCardFromDeck> {};

}  // namespace halvorn::socket::responses
