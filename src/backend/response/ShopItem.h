#pragma once
// The fields that every item of the shop carries (card decks, board themes, emoji packs).
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct ShopItem {
  std::string _id;  // item id, sent back on purchase
  std::string name;
  std::string type;
  std::string cost;  // price in coins, as text
  std::string costType;
  std::string imageUrl;  // relative to the REST base
  bool isPurchased = false;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
