#pragma once
// A player of a tournament fixture.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "online/responses/Status.h"

namespace halvorn::socket::responses {

struct Fixture {
  std::string _id;
  std::string userName;
  std::string profileImage;
  std::string avatar;
  int rank = 0;
  int totalWins = 0;
  std::string badge;
  Status status;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Fixture FromJson(const nlohmann::json& body);
  static Fixture FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
