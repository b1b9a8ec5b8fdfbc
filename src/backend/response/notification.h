#pragma once
// The answer of the notification list, with its paging.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "backend/response/envelope.h"
#include "engine/json/Record.h"

namespace halvorn::api::response {

struct NotificationData {
  std::string _id;
  std::string title;
  std::string description;
  std::string type;
  std::string createdAt;  // date and time as the backend writes it; kept with the entry, not shown
};
BOOST_DESCRIBE_STRUCT(NotificationData, (), (_id, title, description, type, createdAt))

struct PaginationData {
  int totalCount = 0;   // notifications in all
  int nextPage = 0;     // not read
  int prevPage = 0;     // not read
  int currentPage = 0;  // not read
};
BOOST_DESCRIBE_STRUCT(PaginationData, (), (totalCount, nextPage, prevPage, currentPage))

struct NotificationListData {
  std::vector<NotificationData> data;
  PaginationData paginationData;
};
BOOST_DESCRIBE_STRUCT(NotificationListData, (), (data, paginationData))

// Declared on its own, not as a BaseResponse.
struct NotificationResponse {
  bool success = false;
  std::string message;
  NotificationListData data;
  TQ_ANSWER_READERS();
};
BOOST_DESCRIBE_STRUCT(NotificationResponse, (), (success, message, data))

}  // namespace halvorn::api::response

// ---- what a page of the list asks for
namespace halvorn::api::request {

struct NotificationsRequest {
  int offset = 0;
  int limit = 10;  // pages are 10 long
};
BOOST_DESCRIBE_STRUCT(NotificationsRequest, (), (offset, limit))

}  // namespace halvorn::api::request
