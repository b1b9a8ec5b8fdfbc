#pragma once
// The one layout that every card on the wire shares; the card records of the bodies differ
// only in name and in where they appear.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "online/responses/JsonRead.h"

namespace halvorn::socket::responses {

template <class Self>
struct WireCard {
  std::string name;
  int points = 0;
  std::string suit;
  std::string value;
  int cardvalue = 0;
  std::string _id;

  // Reads a body under the tolerant rules of JsonRead.h; never throws.
  static Self FromJson(const nlohmann::json& body) {
    Self out;
    json_read::Read(body, "name", out.name);
    json_read::Read(body, "points", out.points);
    json_read::Read(body, "suit", out.suit);
    json_read::Read(body, "value", out.value);
    json_read::Read(body, "cardvalue", out.cardvalue);
    json_read::Read(body, "_id", out._id);
    return out;
  }
  static Self FromText(std::string_view text) { return FromJson(json_read::ParseBody(text)); }
};

}  // namespace halvorn::socket::responses
