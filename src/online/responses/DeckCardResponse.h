#pragma once
// The body of "deckCard": the two cards drawn.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct DeckCardResponse {
  std::string card;
  std::string opponentCard;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static DeckCardResponse FromJson(const nlohmann::json& body);
  static DeckCardResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
