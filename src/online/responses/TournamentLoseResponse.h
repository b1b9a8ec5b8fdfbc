#pragma once
// The body of "tournamentResult".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct TournamentLoseResponse {
  std::string message;
  bool isWinner = false;
  float winCoins = 0.0f;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static TournamentLoseResponse FromJson(const nlohmann::json& body);
  static TournamentLoseResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
