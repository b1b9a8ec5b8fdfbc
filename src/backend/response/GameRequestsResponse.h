#pragma once
// Answer of the list of game requests received.
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/BaseResponse.h"
#include "backend/response/GameRequestUser.h"

namespace halvorn::api::response {

struct GameRequestsResponse : BaseResponse {
  std::vector<GameRequestUser> data;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
  // Reads an answer over this record (JsonRead.h, ReadAnswer): false when the text
  // is not a JSON object, which leaves `success` false.
  bool ReadText(std::string_view text);
};

}  // namespace halvorn::api::response
