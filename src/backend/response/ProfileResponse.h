#pragma once
// Answer of complete profile, get profile and edit profile (one shared record).
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/response/BaseResponse.h"
#include "backend/response/UserData.h"

namespace halvorn::api::response {

struct ProfileResponse : BaseResponse {
  UserData data;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
  // Reads an answer over this record (JsonRead.h, ReadAnswer): false when the text
  // is not a JSON object, which leaves `success` false.
  bool ReadText(std::string_view text);
};

}  // namespace halvorn::api::response
