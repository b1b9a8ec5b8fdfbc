#pragma once
// Answer of the friends list.
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/BaseResponse.h"
#include "backend/response/User.h"

namespace halvorn::api::response {

struct FriendsListResponse : BaseResponse {
  std::vector<User> data;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
  // Reads an answer over this record (JsonRead.h, ReadAnswer): false when the text
  // is not a JSON object, which leaves `success` false.
  bool ReadText(std::string_view text);
};

}  // namespace halvorn::api::response
