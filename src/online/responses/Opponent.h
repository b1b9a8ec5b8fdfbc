#pragma once
// The opponent in a "selfMatchDetails" snapshot.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct Opponent {
  std::string _id;
  std::string userName;
  std::string profileImage;
  std::string avatar;
  std::string badge;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Opponent FromJson(const nlohmann::json& body);
  static Opponent FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
