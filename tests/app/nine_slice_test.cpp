// Nine-slice pictures (popups, panels, buttons) at the window sizes players use: the
// slices must meet without a stray one-pixel line, whatever the scale and the position.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/Renderer.h"
#include "app/RendererLayout.h"
#include "engine/Assets.h"

namespace {

using Px = Rgb;
int Diff(Px a, Px b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

using Output = OffscreenFrame;

struct Placed {
  const char* what;
  engine::Vec2 pos, size;
  int border;  // reference pixels
};

// A stray line is a pixel that differs from both neighbours along a profile while they
// agree with each other: a gap or an overlap between two slices. Real edges of the art are
// steps (the neighbours differ) and are left alone. Returns the places found, or "".
std::string StrayLines(const Output& out, const Placed& p) {
  const app::CanvasView& v = out.View();
  const float x0 = v.ScreenX(p.pos.x - p.size.x / 2), x1 = v.ScreenX(p.pos.x + p.size.x / 2);
  const float y0 = v.ScreenY(p.pos.y + p.size.y / 2), y1 = v.ScreenY(p.pos.y - p.size.y / 2);
  const float cut = static_cast<float>(p.border) * v.scale;
  std::ostringstream found;
  auto stray = [](Px before, Px at, Px after) {
    return Diff(at, before) > 8 && Diff(at, after) > 8 && Diff(before, after) <= 3;
  };
  // Around each seam between slices, a few pixels either side, along the whole stretch of
  // the other axis that the middle slices cover.
  const int band = 4;
  for (float seam : {x0 + cut, x1 - cut}) {
    for (int x = static_cast<int>(seam) - band; x <= static_cast<int>(seam) + band; ++x)
      for (int y = static_cast<int>(y0 + cut) + 2; y < static_cast<int>(y1 - cut) - 2; y += 3)
        if (stray(out.At(x - 1, y), out.At(x, y), out.At(x + 1, y))) {
          found << " column " << x << " (row " << y << ")";
          break;
        }
  }
  for (float seam : {y0 + cut, y1 - cut}) {
    for (int y = static_cast<int>(seam) - band; y <= static_cast<int>(seam) + band; ++y)
      for (int x = static_cast<int>(x0 + cut) + 2; x < static_cast<int>(x1 - cut) - 2; x += 3)
        if (stray(out.At(x, y - 1), out.At(x, y), out.At(x, y + 1))) {
          found << " row " << y << " (column " << x << ")";
          break;
        }
  }
  return found.str();
}

}  // namespace

TEST(NineSliceTest, PopupsPanelsAndButtonsShowNoSeamAtAnyWindowSize) {
  // Odd sizes and fractional positions, as layouts produce them.
  const Placed placed[] = {
      {"popup", {0.3f, 420.7f}, {900, 700}, 60},     {"panel", {-11.5f, -180.2f}, {777, 333}, 40},
      {"button", {-250.4f, -600.6f}, {421, 131}, 40}, {"pressed", {249.7f, -600.1f}, {389, 117}, 40},
      {"disabled", {3.2f, -820.5f}, {517, 153}, 40},
  };
  const char* pictures[] = {"ui/popup.png", "ui/panel.png", nullptr, nullptr, nullptr};
  const struct {
    int w, h;
  } sizes[] = {{540, 960}, {720, 1280}, {1080, 1920}, {601, 1013}};
  // Both samplings: the window asks for linear filtering, off-screen pictures keep SDL's
  // default (nearest).
  for (const char* quality : {"0", "1"}) {
    for (auto size : sizes) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " sampling " + quality);
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, quality);
      CanvasScene s;
      for (std::size_t i = 0; i < std::size(placed); ++i) {
        const Placed& p = placed[i];
        if (pictures[i]) {
          auto* im = Place<engine::Image>(*s.canvas, p.what, p.pos, p.size);
          im->sprite = engine::AssetSprite(pictures[i]);
        } else {
          auto* b = Place<engine::Button>(*s.canvas, p.what, p.pos, p.size);
          b->pressed = std::string(p.what) == "pressed";
          b->interactable = std::string(p.what) != "disabled";
        }
      }
      Output out(size.w, size.h);
      out.Draw(s);
      bool clean = true;
      for (const Placed& p : placed) {
        std::string lines = StrayLines(out, p);
        EXPECT_EQ(lines, "") << p.what << " has stray lines at" << lines;
        clean = clean && lines.empty();
      }
      if (!clean && std::getenv("TARQUELL_TEST_PICTURES"))
        out.Save(std::string(std::getenv("TARQUELL_TEST_PICTURES")) + "/nine_slice_" + std::to_string(size.w) + "x" +
                 std::to_string(size.h) + "_" + quality + ".png");
    }
  }
  SDL_ResetHint(SDL_HINT_RENDER_SCALE_QUALITY);
}
