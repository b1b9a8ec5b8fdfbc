#pragma once
// The body of "tournamentStart".
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct TournamentStartResponse {
  std::vector<std::string> tournamentIds;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static TournamentStartResponse FromJson(const nlohmann::json& body);
  static TournamentStartResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
