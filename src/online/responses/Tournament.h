#pragma once
// The tournament of a fixture.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct Tournament {
  std::string _id;
  std::string name;
  int totalPlayers = 0;
  int winningAmount = 0;
  int joinedPlayers = 0;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Tournament FromJson(const nlohmann::json& body);
  static Tournament FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
