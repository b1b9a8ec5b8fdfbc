/*
 * Reads envelope and data from parsed JSON or from an answer's text.
 */
#include "backend/response/ItemPurchaseResponse.h"

#include "backend/response/JsonRead.h"

namespace halvorn::api::response {

void ItemPurchaseResponse::ReadJson(const nlohmann::json& body) {
  BaseResponse::ReadJson(body);
  json_read::Read(body, "data", data);
}

// On false, success and message are already reset, but data still holds the earlier answer's
// value.
bool ItemPurchaseResponse::ReadText(std::string_view text) { return json_read::ReadAnswer(text, *this); }

}  // namespace halvorn::api::response
