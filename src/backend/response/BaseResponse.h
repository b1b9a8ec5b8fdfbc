#pragma once
// The envelope of every answer of the backend.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct BaseResponse {
  bool success = false;  // true when the backend carried out the request
  std::string message;   // text for the player, in the language of the request; may be empty

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
  // Reads an answer over this record (JsonRead.h, ReadAnswer): false when the text is not
  // a JSON object, which leaves `success` false.
  bool ReadText(std::string_view text);
};

}  // namespace halvorn::api::response
