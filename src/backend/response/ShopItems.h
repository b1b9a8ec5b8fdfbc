#pragma once
// The three shelves of the shop.
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/CardDeck.h"
#include "backend/response/Emoji.h"
#include "backend/response/Skin.h"

namespace halvorn::api::response {

struct ShopItems {
  std::vector<Skin> skins;
  std::vector<CardDeck> cardDecks;
  std::vector<Emoji> emojis;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
