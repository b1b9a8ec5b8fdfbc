// Rich-text colour names: the names captions use draw in their colour, not as literal text.
#include <gtest/gtest.h>

#include "engine/ColourNames.h"

// Looks colours up by name from a table: each row gives a name, whether ColourByName should find
// it, and the red, green and blue expected, so one more name needs one more row.
TEST(ColourNames, KnownNamesInAnyCaseAndUnknownOnesRefused) {
  struct Case {
    const char* name;
    bool known;
    int r, g, b;
  };
  const Case cases[] = {{"yellow", true, 255, 255, 0}, {"YELLOW", true, 255, 255, 0}, {"red", true, 255, 0, 0},
                        {"white", true, 255, 255, 255}, {"grey", true, 128, 128, 128}, {"#ffff00", false, 0, 0, 0},
                        {"", false, 0, 0, 0},          {"yellowish", false, 0, 0, 0},
                        {"averyveryverylongcolourname", false, 0, 0, 0}};
  for (const auto& c : cases) {
    auto got = engine::ColourByName(c.name);
    ASSERT_EQ(got.has_value(), c.known) << c.name;
    // Refused names stop here, so the zeros in their rows are not compared.
    if (!got) continue;
    EXPECT_EQ(got->r, c.r) << c.name;
    EXPECT_EQ(got->g, c.g) << c.name;
    EXPECT_EQ(got->b, c.b) << c.name;
    EXPECT_EQ(got->a, 255) << c.name;
  }
}
