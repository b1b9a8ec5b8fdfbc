// The generated card faces, read back from the committed pictures: the corner index must
// stay readable (WCAG contrast of at least 4.5:1 against the paper around it) in both the
// standard and the four-colour set, and the four-colour set gives each suit its own ink.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/Assets.h"

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

double Channel(int v) {
  double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(Rgb p) { return 0.2126 * Channel(p.r) + 0.7152 * Channel(p.g) + 0.0722 * Channel(p.b); }
double Contrast(Rgb a, Rgb b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

struct Index {
  Rgb ink, paper;
  double contrast = 0;
};

// Reads the index in a box of the face: the paper is the lightest colour of the box and
// the colours near it (of which the darkest counts: the worst case), the ink the solid core
// of the glyphs (the pixels farthest from the paper, so anti-aliased edges do not count).
Index ReadIndex(SDL_Surface* s, SDL_Rect box) {
  std::vector<Rgb> px;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
      Uint8 r, g, b, a;
      SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
      if (a == 255) px.push_back({r, g, b});
    }
  Index out;
  if (px.empty()) return out;
  Rgb lightest = *std::max_element(px.begin(), px.end(), [](Rgb a, Rgb b) { return Luminance(a) < Luminance(b); });
  out.paper = lightest;
  int far = 0;
  for (Rgb p : px) {
    int d = Distance(p, lightest);
    if (d <= 16 && Luminance(p) < Luminance(out.paper)) out.paper = p;
    far = std::max(far, d);
  }
  std::vector<Rgb> core;
  for (Rgb p : px)
    if (Distance(p, lightest) * 10 >= far * 8) core.push_back(p);
  std::sort(core.begin(), core.end(), [](Rgb a, Rgb b) { return Luminance(a) < Luminance(b); });
  out.ink = core[core.size() / 2];
  out.contrast = Contrast(out.ink, out.paper);
  return out;
}

}  // namespace

TEST(CardFaces, IndexContrastAndFourColourInks) {
  namespace fs = std::filesystem;
  const fs::path cards = fs::path(engine::AssetRoot()) / "pictures" / "cards";
  std::map<char, Rgb> fourColourInk;
  int faces = 0;
  for (const char* set : {"", "four-colour"}) {
    SCOPED_TRACE(*set ? set : "standard");
    const fs::path dir = cards / set;
    int inSet = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".png") continue;
      const std::string id = entry.path().stem().string();
      SCOPED_TRACE(id);
      SDL_Surface* raw = IMG_Load(entry.path().c_str());
      ASSERT_NE(raw, nullptr) << IMG_GetError();
      SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->w, 250);
      ASSERT_EQ(s->h, 350);
      // Rank, suit symbol and suit letter in the top-left corner, and the same turned
      // round in the bottom-right one (on the darker end of the paper's gradient).
      for (SDL_Rect box : {SDL_Rect{10, 14, 40, 124}, SDL_Rect{200, 212, 40, 124}}) {
        Index index = ReadIndex(s, box);
        EXPECT_GE(index.contrast, 4.5) << "ink (" << index.ink.r << "," << index.ink.g << "," << index.ink.b
                                       << ") on paper (" << index.paper.r << "," << index.paper.g << ","
                                       << index.paper.b << ") at y " << box.y;
        if (*set) fourColourInk[id[0]] = index.ink;
      }
      SDL_FreeSurface(s);
      ++inSet;
    }
    EXPECT_EQ(inSet, 40);
    faces += inSet;
  }
  ASSERT_EQ(faces, 80);
  const std::string suits = "dcsh";
  for (char a : suits)
    for (char b : suits)
      if (a < b) {
        EXPECT_GE(Distance(fourColourInk[a], fourColourInk[b]), 40) << a << " and " << b << " look alike";
      }
}
