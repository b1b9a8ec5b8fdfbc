#pragma once
// An emoji pack of the shop.
#include "backend/response/ShopItem.h"

namespace halvorn::api::response {

struct Emoji : ShopItem {};

}  // namespace halvorn::api::response
