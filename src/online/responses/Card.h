#pragma once
// A card of the player's hand in "gameStart" and "updatedMatchDetails" (not the card widget).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct Card {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;
  std::string _id;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Card FromJson(const nlohmann::json& body);
  static Card FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
