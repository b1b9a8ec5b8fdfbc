#pragma once
// The card turned from the deck that settles the dominant suit; an empty `value` means none.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct RandomCardFromDeck {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;
  std::string _id;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static RandomCardFromDeck FromJson(const nlohmann::json& body);
  static RandomCardFromDeck FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
