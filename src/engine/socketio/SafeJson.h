#pragma once
// Parsing of JSON that comes from outside the program. A hostile peer can send a body
// nested thousands of levels deep; every consumer refuses those before building a
// tree, so the depth rule lives here once.
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

inline constexpr int kMaxJsonDepth = 64;

// Deepest nesting of arrays and objects in `text`, counted without parsing; stops
// counting (and returns a value above `limit`) as soon as `limit` is passed. Brackets
// inside strings are not counted.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// The parsed value, or nothing when `text` is not one JSON value or nests deeper than
// `maxDepth`. Never throws.
std::optional<nlohmann::json> ParseUntrustedJson(std::string_view text,
                                                 int maxDepth = kMaxJsonDepth);

// Checks, without building anything or allocating, that `text` holds one well-formed
// JSON value starting at `pos` (leading whitespace allowed): the grammar of RFC 8259,
// strings of valid UTF-8 with paired surrogate escapes, finite numbers, and at most
// `maxDepth` levels of arrays and objects. Accepts exactly what ParseUntrustedJson
// accepts, so a text that passes here always reads back. The network thread uses it to
// split a packet into its parts and hand the parts on as text.
struct JsonScan {
  enum class Result { Ok, Malformed, TooDeep };
  Result result = Result::Malformed;
  std::size_t begin = 0;  // the value's first character
  std::size_t end = 0;    // one past its last character
  bool Ok() const { return result == Result::Ok; }
};
JsonScan ScanJsonValue(std::string_view text, std::size_t pos, int maxDepth = kMaxJsonDepth);

// The whitespace JSON allows between tokens.
inline bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace engine
