#pragma once
// The body of "registeredUsers".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct RegisteredUsersResponse {
  std::string tournament;
  int playersCount = 0;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static RegisteredUsersResponse FromJson(const nlohmann::json& body);
  static RegisteredUsersResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
