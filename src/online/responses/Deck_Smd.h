#pragma once
// A card of the draw pile in a "selfMatchDetails" snapshot.
#include "online/responses/WireCard.h"

namespace halvorn::socket::responses {

struct Deck_Smd : WireCard<Deck_Smd> {};

}  // namespace halvorn::socket::responses
