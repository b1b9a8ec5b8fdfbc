#pragma once
// The body of "playBidCard".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct PlayBidResponse {
  bool playBidCard = false;
  std::string turn;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static PlayBidResponse FromJson(const nlohmann::json& body);
  static PlayBidResponse FromText(std::string_view text);
};

}  // namespace halvorn::socket::responses
