#pragma once
// The body of "chat".
#include <string>

#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct ChatRequest {
  std::string emoji;

  // The body as an object with its keys in wire order, for the socket's emit.
  nlohmann::ordered_json ToObject() const;
  // The same, written compactly.
  std::string ToJson() const;
};

}  // namespace halvorn::socket::responses
