/*
 * Reads the envelope, then data, over what the record already holds.
 */
#include "backend/response/BlockUnBlockResponse.h"

#include "backend/response/JsonRead.h"

namespace halvorn::api::response {

void BlockUnBlockResponse::ReadJson(const nlohmann::json& body) {
  BaseResponse::ReadJson(body);
  json_read::Read(body, "data", data);
}

// *this has the derived type here, so ReadAnswer runs the ReadJson above, data included.
bool BlockUnBlockResponse::ReadText(std::string_view text) { return json_read::ReadAnswer(text, *this); }

}  // namespace halvorn::api::response
