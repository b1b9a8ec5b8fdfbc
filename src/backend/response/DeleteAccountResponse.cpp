/*
 * Reads an answer's envelope and its data over the same record.
 */
#include "backend/response/DeleteAccountResponse.h"

#include "backend/response/JsonRead.h"

namespace halvorn::api::response {

void DeleteAccountResponse::ReadJson(const nlohmann::json& body) {
  // The qualifier is needed: a bare ReadJson(body) would call this method again without end.
  BaseResponse::ReadJson(body);
  json_read::Read(body, "data", data);
}

bool DeleteAccountResponse::ReadText(std::string_view text) { return json_read::ReadAnswer(text, *this); }

}  // namespace halvorn::api::response
