#pragma once
// The opponent of a starting match.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct OpponentInfo {
  std::string _id;
  std::string userName;
  std::string profileImage;
  std::string avatar;
  std::string badge;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static OpponentInfo FromJson(const nlohmann::json& body);
  static OpponentInfo FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
