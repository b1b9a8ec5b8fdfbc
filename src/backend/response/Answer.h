#pragma once
// Reading an answer over the record of its kind. The envelope is reset first: an answer
// that does not say `success` true is a failure, and one without a `message` has none,
// whatever the previous answer of that kind said; otherwise a broken answer after a good
// one would pass as a success and reach the caller with stale data. The other fields
// follow the rules of engine/json/Record.h: a key the answer lacks keeps the previous
// answer's value.
#include <string_view>

#include "backend/response/envelope.h"
#include "engine/json/Record.h"

namespace halvorn::api::response {

// `root` is the answer's parsed root, or null when the text was not JSON. False, leaving
// all but the envelope untouched, when there is no object to read.
template <class Record>
bool ReadAnswer(const engine::json::Value* root, Record& record) {
  record.success = false;
  record.message.clear();
  if (!root || !root->IsObject()) return false;
  engine::json::ReadFields(*root, record);
  return true;
}

template <class Record>
bool ReadAnswerText(std::string_view text, Record& record) {
  auto root = engine::json::Parse(text, kMaxAnswerBytes);
  return ReadAnswer(root ? &*root : nullptr, record);
}

}  // namespace halvorn::api::response
