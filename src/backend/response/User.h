#pragma once
// A user of the friends and blocked lists.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct User {
  std::string _id;  // user id
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int wins = 0;
  std::string badge;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
