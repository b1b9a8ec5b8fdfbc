#pragma once
// The body of "coinsUpdate".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct CoinsUpdateResponse {
  int coins = 0;
  std::string badge;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static CoinsUpdateResponse FromJson(const nlohmann::json& body);
  static CoinsUpdateResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
