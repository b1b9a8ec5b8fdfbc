#pragma once
// A game request received from a friend.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct GameRequestUser {
  std::string _id;  // the request's room id
  std::string userId;  // the sender
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int wins = 0;
  int coins = 0;  // the stake
  std::string badge;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
