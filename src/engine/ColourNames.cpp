/*
 * Finds a markup colour by lower-casing a copy of the name and comparing it with the table entries
 * in turn.
 */
#include "engine/ColourNames.h"

#include <cctype>
#include <string>

namespace engine {

std::optional<NamedColour> ColourByName(std::string_view name) {
  struct Entry {
    const char* name;
    NamedColour colour;
  };
  // The names of the usual rich-text markup, with the values it gives them.
  static constexpr Entry kTable[] = {
      {"black", {0, 0, 0, 255}},         {"blue", {0, 0, 255, 255}},      {"brown", {165, 42, 42, 255}},
      {"cyan", {0, 255, 255, 255}},      {"aqua", {0, 255, 255, 255}},    {"darkblue", {0, 0, 160, 255}},
      {"fuchsia", {255, 0, 255, 255}},   {"magenta", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},
      {"grey", {128, 128, 128, 255}},    {"gray", {128, 128, 128, 255}},  {"lightblue", {173, 216, 230, 255}},
      {"lime", {0, 255, 0, 255}},        {"maroon", {128, 0, 0, 255}},    {"navy", {0, 0, 128, 255}},
      {"olive", {128, 128, 0, 255}},     {"orange", {255, 165, 0, 255}},  {"purple", {128, 0, 128, 255}},
      {"red", {255, 0, 0, 255}},         {"silver", {192, 192, 192, 255}}, {"teal", {0, 128, 128, 255}},
      {"white", {255, 255, 255, 255}},   {"yellow", {255, 255, 0, 255}},
  };
  // The cap bounds the copy below and loses no entry, since the longest name, "lightblue", has 9
  // letters.
  if (name.empty() || name.size() > 16) return std::nullopt;
  std::string lower;
  // std::tolower is undefined for negative values other than EOF, and a byte above 127 may be
  // negative as a plain char, hence the cast. "Yellow" becomes "yellow" and matches.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& e : kTable)
    if (lower == e.name) return e.colour;
  return std::nullopt;
}

}  // namespace engine
