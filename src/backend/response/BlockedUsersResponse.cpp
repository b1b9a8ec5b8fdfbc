/*
 * Reads envelope and data; the text path parses first, then comes back through ReadJson.
 */
#include "backend/response/BlockedUsersResponse.h"

#include "backend/response/JsonRead.h"

namespace halvorn::api::response {

void BlockedUsersResponse::ReadJson(const nlohmann::json& body) {
  BaseResponse::ReadJson(body);
  // Without a "data" key the previous answer's data stays, whatever success says.
  json_read::Read(body, "data", data);
}

bool BlockedUsersResponse::ReadText(std::string_view text) { return json_read::ReadAnswer(text, *this); }

}  // namespace halvorn::api::response
