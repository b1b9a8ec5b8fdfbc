#pragma once
// The colour names that rich-text markup may give instead of "#rrggbb" ("<color=yellow>").
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct NamedColour {
  std::uint8_t r, g, b, a;
};

// The colour a name stands for, in any letter case; none for a name not in the table.
std::optional<NamedColour> ColourByName(std::string_view name);

}  // namespace engine
