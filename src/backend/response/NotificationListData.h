#pragma once
// One page of notifications and the paging figures.
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/response/NotificationData.h"
#include "backend/response/PaginationData.h"

namespace halvorn::api::response {

struct NotificationListData {
  std::vector<NotificationData> data;
  PaginationData paginationData;

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
