#pragma once
// The body of "fixtureScreen" (also the answer of the REST fixture request).
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/responses/Fixture.h"
#include "online/responses/Tournament.h"

namespace halvorn::socket::responses {

struct TournamentFixtureResponse {
  bool success = false;
  std::string message;
  std::vector<Fixture> fixture;
  Tournament tournament;
  std::string winner;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static TournamentFixtureResponse FromJson(const nlohmann::json& body);
  static TournamentFixtureResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
