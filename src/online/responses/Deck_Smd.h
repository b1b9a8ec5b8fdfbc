#pragma once
// A card of the draw pile in a "selfMatchDetails" snapshot.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct Deck_Smd {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;
  std::string _id;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Deck_Smd FromJson(const nlohmann::json& body);
  static Deck_Smd FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
