#pragma once
// One notification.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct NotificationData {
  std::string _id;
  std::string title;
  std::string description;
  std::string type;
  std::string createdAt;  // date and time as the backend writes it; kept with the entry, not shown

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
