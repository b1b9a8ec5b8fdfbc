#pragma once
// The tournaments on offer.
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/TournamentDetails.h"

namespace halvorn::api::response {

struct TournamentData {
  std::vector<TournamentDetails> tournamentList;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
