#pragma once
// A player of a tournament's fixture.
#include <string>

#include <nlohmann/json.hpp>

#include "backend/response/PlayerStatus.h"

namespace halvorn::api::response {

struct TournamentPlayers {
  std::string _id;
  std::string userName;
  std::string profileImage;
  std::string socketId;
  std::string avatar;
  std::string language;
  int totalWins = 0;
  PlayerStatus status;
  int statusCode = 0;
  std::string badge;
  int rank = 0;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
