#pragma once
// The signed-in player's profile.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/EmojiPurchased.h"

namespace halvorn::api::response {

struct UserData {
  std::string userId;
  std::string userName;
  std::string country;  // a country name
  std::string day;  // date of birth as chosen in the drop-downs
  std::string month;
  std::string year;
  std::string fullName;
  std::string profileImage;  // a full address when it contains "https", else a path relative to the REST base
  std::string avatar;  // built-in avatar id
  int coins = 0;
  bool completeProfile = false;  // not read
  std::string selfRefferalCode;  // the player's own code to share
  std::vector<EmojiPurchased> emojiPurchased;
  std::string badge;
  bool firstLogin = false;  // not read

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
