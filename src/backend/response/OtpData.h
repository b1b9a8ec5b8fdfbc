#pragma once
// The account whose one-time password was accepted.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct OtpData {
  std::string type;  // not read
  std::string userId;  // sent back by the password reset

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
