#pragma once
// A board theme of the shop.
#include "backend/response/ShopItem.h"

namespace halvorn::api::response {

struct Skin : ShopItem {};

}  // namespace halvorn::api::response
