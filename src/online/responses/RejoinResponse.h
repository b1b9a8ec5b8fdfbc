#pragma once
// The body of "rejoin".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct RejoinResponse {
  std::string matchId;
  int joinLeftTime = 0;
  std::string tournamentId;
  bool isTournament = false;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static RejoinResponse FromJson(const nlohmann::json& body);
  static RejoinResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
