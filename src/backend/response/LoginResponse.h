#pragma once
// Answer of every kind of login.
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/response/BaseResponse.h"
#include "backend/response/Token.h"

namespace halvorn::api::response {

struct LoginResponse : BaseResponse {
  Token data;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
  // Reads an answer over this record (JsonRead.h, ReadAnswer): false when the text
  // is not a JSON object, which leaves `success` false.
  bool ReadText(std::string_view text);
};

}  // namespace halvorn::api::response
