#pragma once
// The body of "bidCard": the card played as the bid card.
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct BidCardRequest {
  std::string card;

  // The body as an object with its keys in wire order, for the socket's emit.
  nlohmann::ordered_json ToObject() const;
  // The same, written compactly.
  std::string ToJson() const;
};

}  // namespace halvorn::socket::responses
