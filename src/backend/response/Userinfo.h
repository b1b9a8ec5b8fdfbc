#pragma once
// The account that sign-up created.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct Userinfo {
  std::string userId;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
