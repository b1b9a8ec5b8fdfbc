#pragma once
// Paging figures of the notification list.

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct PaginationData {
  int totalCount = 0;  // notifications in all
  int nextPage = 0;  // not read
  int prevPage = 0;  // not read
  int currentPage = 0;  // not read

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
