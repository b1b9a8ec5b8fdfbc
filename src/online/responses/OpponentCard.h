#pragma once
// A card of the opponent's hand in "gameStart".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct OpponentCard {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;
  std::string _id;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static OpponentCard FromJson(const nlohmann::json& body);
  static OpponentCard FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
