#pragma once
// A card deck of the shop.
#include "backend/response/ShopItem.h"

namespace halvorn::api::response {

struct CardDeck : ShopItem {};

}  // namespace halvorn::api::response
