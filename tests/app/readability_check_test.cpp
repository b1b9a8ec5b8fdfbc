// The readability check on small scenes whose faults are known: it must name each fault
// and only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AppFixture.h"
#include "app/Readability.h"

using engine::Color;
using engine::Vec2;

namespace {

engine::Text* Label(engine::Node& parent, const char* name, Vec2 pos, Vec2 size, const char* text, Color color) {
  auto* t = Place<engine::Text>(parent, name, pos, size);
  t->text = text;
  t->fontSize = 40;
  t->color = color;
  return t;
}

bool Names(const app::ReadabilityReport& r, const std::string& where, const std::string& what) {
  return std::any_of(r.problems.begin(), r.problems.end(), [&](const app::TextProblem& p) {
    return p.where.find(where) != std::string::npos && p.what.rfind(what, 0) == 0;
  });
}

}  // namespace

TEST(ReadabilityCheckTest, NamesLowContrastAndTextsThatLeaveTheirRectOrHolder) {
  CanvasScene s;
  auto* back = Place<engine::Image>(*s.canvas, "Back", {0, 0}, {1080, 1920});
  back->color = {0.18f, 0.42f, 0.3f, 1};  // a felt green
  Label(*back, "White", {0, 700}, {900, 80}, "Readable white", Color::White());
  Label(*back, "DarkOnGreen", {0, 500}, {900, 80}, "Dark brown on green", {0.23f, 0.16f, 0.1f, 1});
  Label(*back, "Faint", {0, 300}, {900, 80}, "Faint white", {1, 1, 1, 0.35f});
  auto* pill = Place<engine::Image>(*back, "Pill", {0, 0}, {300, 100});
  pill->color = {0.05f, 0.2f, 0.1f, 1};
  // Wider than its pill: the words wrap to two lines taller than the pill.
  Label(*pill, "Spills", {0, 0}, {300, 100}, "A caption far too long for its pill", Color::White());
  Label(*back, "Wide", {0, -300}, {120, 60}, "Unbreakableword", Color::White());
  // A text on a light part of a two-tone background: the worse part counts.
  auto* light = Place<engine::Image>(*back, "LightHalf", {150, -600}, {300, 120});
  light->color = {0.85f, 0.95f, 0.88f, 1};
  Label(*back, "HalfOnLight", {0, -600}, {600, 120}, "White half on light", Color::White());

  for (const char* window : {"540x960", "405x720"}) {
    SCOPED_TRACE(window);
    const int w = std::string(window) == "540x960" ? 540 : 405, h = w == 540 ? 960 : 720;
    const app::ReadabilityReport r = app::CheckReadability(s.eng.RenderRoots(), w, h, {});
    EXPECT_EQ(r.texts, 6);
    EXPECT_TRUE(Names(r, "DarkOnGreen", "contrast"));
    EXPECT_TRUE(Names(r, "Faint", "contrast"));
    EXPECT_TRUE(Names(r, "HalfOnLight", "contrast"));
    EXPECT_TRUE(Names(r, "Spills", "leaves its rect"));
    EXPECT_TRUE(Names(r, "Spills", "leaves Pill"));
    EXPECT_TRUE(Names(r, "Wide", "leaves its rect"));
    EXPECT_FALSE(Names(r, "White", ""));
    std::string all;
    for (const auto& p : r.problems) all += p.where + ": " + p.what + "\n";
    EXPECT_EQ(r.problems.size(), 6u) << all;
  }
  // The font size rule: 40 reference pixels are 20 px at 540x960 and 15 px at 405x720.
  app::ReadabilityRules rules;
  rules.minPixels = 16;
  EXPECT_FALSE(Names(app::CheckReadability(s.eng.RenderRoots(), 540, 960, rules), "White", "font"));
  EXPECT_TRUE(Names(app::CheckReadability(s.eng.RenderRoots(), 405, 720, rules), "White", "font"));
  // A wide window's canvas is 1080 tall: these texts, placed for a phone by code alone, fall
  // past its top and bottom edges, which the player never sees.
  const app::ReadabilityReport wide = app::CheckReadability(s.eng.RenderRoots(), 1280, 720, {});
  EXPECT_TRUE(Names(wide, "White", "leaves the canvas"));
  EXPECT_TRUE(Names(wide, "HalfOnLight", "leaves the canvas"));
  EXPECT_FALSE(Names(wide, "Wide", "leaves the canvas"));
}
