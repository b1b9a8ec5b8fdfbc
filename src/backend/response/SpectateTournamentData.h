#pragma once
// The state of a running tournament.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/TournamentPlayers.h"

namespace halvorn::api::response {

struct SpectateTournamentData {
  std::string tournamentId;
  std::string name;
  bool isEnd = false;
  int totalPlayers = 0;
  int joinedPlayers = 0;
  int winningAmount = 0;  // prize shown
  std::vector<TournamentPlayers> fixture;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
