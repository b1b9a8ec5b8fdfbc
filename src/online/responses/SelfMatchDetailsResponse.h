#pragma once
// The body of "selfMatchDetails".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "online/responses/MatchDetails.h"

namespace halvorn::socket::responses {

struct SelfMatchDetailsResponse {
  MatchDetails matchDetails;
  bool isGameEnd = false;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static SelfMatchDetailsResponse FromJson(const nlohmann::json& body);
  static SelfMatchDetailsResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
