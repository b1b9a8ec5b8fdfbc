#pragma once
// Answers of the shop: the item lists and a purchase.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "backend/response/envelope.h"
#include "engine/json/Record.h"

namespace halvorn::api::response {

// The fields every item of the shop carries (board themes, card decks, emoji packs).
struct ShopItem {
  std::string _id;  // item id, sent back on purchase
  std::string name;
  std::string type;
  std::string cost;  // price in coins, as text
  std::string costType;
  std::string imageUrl;  // relative to the REST base
  bool isPurchased = false;
};
BOOST_DESCRIBE_STRUCT(ShopItem, (), (_id, name, type, cost, costType, imageUrl, isPurchased))

struct Skin : ShopItem {};
BOOST_DESCRIBE_STRUCT(Skin, (ShopItem), ())
struct CardDeck : ShopItem {};
BOOST_DESCRIBE_STRUCT(CardDeck, (ShopItem), ())
struct Emoji : ShopItem {};
BOOST_DESCRIBE_STRUCT(Emoji, (ShopItem), ())

struct ShopItems {
  std::vector<Skin> skins;
  std::vector<CardDeck> cardDecks;
  std::vector<Emoji> emojis;
};
BOOST_DESCRIBE_STRUCT(ShopItems, (), (skins, cardDecks, emojis))

struct ShopResponse : BaseResponse {
  ShopItems data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(ShopResponse, (BaseResponse), (data))

struct UpdatedCoins {
  int coins = 0;  // the balance after the purchase
  std::string badge;
};
BOOST_DESCRIBE_STRUCT(UpdatedCoins, (), (coins, badge))

struct ItemPurchaseResponse : BaseResponse {
  UpdatedCoins data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(ItemPurchaseResponse, (BaseResponse), (data))

}  // namespace halvorn::api::response

// ---- what a purchase sends
namespace halvorn::api::request {

struct PurchaseItemRequest {
  std::string itemId;
};
BOOST_DESCRIBE_STRUCT(PurchaseItemRequest, (), (itemId))

}  // namespace halvorn::api::request
