#pragma once
// Answer of one page of the notification list; it declares the envelope itself.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/response/NotificationListData.h"

namespace halvorn::api::response {

struct NotificationResponse {
  bool success = false;
  std::string message;
  NotificationListData data;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
  // Reads an answer over this record (JsonRead.h, ReadAnswer): false when the text
  // is not a JSON object, which leaves `success` false.
  bool ReadText(std::string_view text);
};

}  // namespace halvorn::api::response
