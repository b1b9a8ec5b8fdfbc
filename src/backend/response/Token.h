#pragma once
// The session that a login opened.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct Token {
  std::string token;  // the access token, without the "Bearer " prefix
  bool firstLogin = false;  // true on the account's first login

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
