#pragma once
// An emoji pack the player owns.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct EmojiPurchased {
  std::string _id;
  std::string name;
  std::string imageUrl;  // relative to the REST base

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
