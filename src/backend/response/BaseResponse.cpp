/*
 * Fills the envelope from parsed JSON; reading from text clears both fields first.
 */
#include "backend/response/BaseResponse.h"

#include "backend/response/JsonRead.h"

namespace halvorn::api::response {

void BaseResponse::ReadJson(const nlohmann::json& body) {
  // A 1 or a "true" string is no boolean and leaves success unchanged.
  json_read::Read(body, "success", success);
  json_read::Read(body, "message", message);
}

bool BaseResponse::ReadText(std::string_view text) { return json_read::ReadAnswer(text, *this); }

}  // namespace halvorn::api::response
