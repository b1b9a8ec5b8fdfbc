#pragma once
// One tournament of the list.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct TournamentDetails {
  std::string _id;
  std::string name;
  std::string dateTime;  // start date and time
  int totalPlayers = 0;  // places
  int winningAmount = 0;  // not read here
  int winnerAmount = 0;  // winner's prize
  int runnerAmount = 0;  // runner-up's prize
  bool isBlock = false;  // not read
  bool isSelfRegistered = false;
  int players = 0;  // registered so far
  int registerCoins = 0;  // entry fee
  bool canJoin = false;
  bool canSpectate = false;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
