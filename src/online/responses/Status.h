#pragma once
// The status shown beside a player of a tournament fixture.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct Status {
  std::string message;
  std::string icon;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Status FromJson(const nlohmann::json& body);
  static Status FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
