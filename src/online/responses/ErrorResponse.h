#pragma once
// The body of the server's "error" event; `status` 401 ends the session.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct ErrorResponse {
  std::string message;
  int status = 0;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static ErrorResponse FromJson(const nlohmann::json& body);
  static ErrorResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
