#pragma once
// The body of "findMatchStatus": the opponent found, or the failure text.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct FindMatchStatusResponse {
  bool status = false;
  std::string userName;
  std::string profileImage;
  std::string avatar;
  std::string badge;
  std::string message;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static FindMatchStatusResponse FromJson(const nlohmann::json& body);
  static FindMatchStatusResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
