#pragma once
// The envelope of every answer of the backend, and how an answer is read over the record
// of its kind. Fields of every record are named as their JSON keys and described once
// (engine/json/Record.h holds the rules).
#include <string>
#include <string_view>

#include <boost/describe.hpp>

#include "engine/json/Json.h"

namespace halvorn::api::response {

struct BaseResponse {
  bool success = false;  // true when the backend carried out the request
  std::string message;   // text for the player, in the language of the request; may be empty
  // Reads an answer over this record (see ReadAnswer): false when the text is not a JSON
  // object, which leaves `success` false.
  bool ReadText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(BaseResponse, (), (success, message))

// A REST answer is bounded by the HTTP client's own cut-off, not by the socket's frame
// limit.
inline constexpr std::size_t kMaxAnswerBytes = static_cast<std::size_t>(-1);

}  // namespace halvorn::api::response

// Declares the entry points of an answer record: reading the answer's text, and reading
// the already parsed root of an answer (the pipeline parses each answer once).
#define TQ_ANSWER_READERS()                                    \
  bool ReadText(std::string_view text);                        \
  bool ReadRoot(const ::engine::json::Value* root)
