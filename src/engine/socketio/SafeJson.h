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

}  // namespace engine
