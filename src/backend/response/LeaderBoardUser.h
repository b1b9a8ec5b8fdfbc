#pragma once
// One row of the leaderboard.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct LeaderBoardUser {
  std::string _id;  // user id
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int wins = 0;
  bool isBlock = false;  // the player has blocked this user
  bool isFriends = false;
  std::string badge;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
