#pragma once
// The shop's items as the backend last listed them, with what the player owns. A list
// answer replaces them and a purchase the backend confirmed marks its item owned, so the
// shop screen draws from here, never from a kept answer. Emptied when the session ends.
#include <string>

#include "backend/response/shop.h"
#include "engine/Event.h"

class ShopCatalogue {
 public:
  // False until a list arrives (and again after Clear).
  bool Known() const { return known_; }
  const halvorn::api::response::ShopItems& Items() const { return items_; }
  // The listed item of that id; null when the list holds none.
  const halvorn::api::response::ShopItem* Find(const std::string& itemId) const;
  // Whether the player owns the item, as far as the backend has said.
  bool Owns(const std::string& itemId) const;

  void Set(halvorn::api::response::ShopItems items);
  // An item the list does not hold changes nothing.
  void MarkOwned(const std::string& itemId);
  void Clear();

  // Raised after every change, Clear included.
  engine::Event<const ShopCatalogue&> onChange;

 private:
  bool known_ = false;
  halvorn::api::response::ShopItems items_;
};
