#pragma once
// Where a tournament player stands.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::api::response {

struct PlayerStatus {
  std::string message;  // status text shown
  std::string icon;  // picture id of the game library

  // Reads `body` over this record under the rules of JsonRead.h; never throws.
  void ReadJson(const nlohmann::json& body);
};

}  // namespace halvorn::api::response
