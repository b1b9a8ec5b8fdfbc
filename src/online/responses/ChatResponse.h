#pragma once
// The body of "chatMessage".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct ChatResponse {
  std::string imageUrl;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static ChatResponse FromJson(const nlohmann::json& body);
  static ChatResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
