#pragma once
// The balance after a registration change.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct TournamentCoinsUpdate {
  int coins = 0;
  std::string badge;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
