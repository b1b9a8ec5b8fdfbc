/*
 * Copies three strings out of a JSON object; a non-object body changes nothing.
 */
#include "backend/response/EmojiPurchased.h"

#include "backend/response/JsonRead.h"

namespace halvorn::api::response {

void EmojiPurchased::ReadJson(const nlohmann::json& body) {
  json_read::Read(body, "_id", _id);
  // A number or null here keeps the old name.
  json_read::Read(body, "name", name);
  json_read::Read(body, "imageUrl", imageUrl);
}

}  // namespace halvorn::api::response
