#pragma once
// The opponent's card on the table in a snapshot; an empty `value` means none.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct OpponentCardPlayed {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static OpponentCardPlayed FromJson(const nlohmann::json& body);
  static OpponentCardPlayed FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
