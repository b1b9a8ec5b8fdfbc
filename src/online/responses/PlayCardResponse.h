#pragma once
// The body of "playCard" as received: who played which card.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct PlayCardResponse {
  std::string turn;
  std::string card;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static PlayCardResponse FromJson(const nlohmann::json& body);
  static PlayCardResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
