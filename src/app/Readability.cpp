#include "app/Readability.h"
#include "app/Screenshot.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/Drive.h"
#include "app/Renderer.h"
#include "app/RendererLayout.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "shell/CanvasShape.h"

namespace app {
namespace {

double Channel(int v) {
  const double c = std::clamp(v, 0, 255) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(int r, int g, int b) { return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b); }

std::string Where(const engine::Node& n) {
  std::vector<const engine::Node*> chain;
  for (const engine::Node* p = &n; p && p->Parent(); p = p->Parent()) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name;
  }
  return out;
}

std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The contrast a reader sees: over the pixels the glyphs cover, the low end (a fifth of
// them are worse), so a text half over a light and half over a dark stripe fails.
double TextContrast(const DrawnText& t) {
  const int cr = static_cast<int>(t.rgba >> 24 & 0xff), cg = static_cast<int>(t.rgba >> 16 & 0xff),
            cb = static_cast<int>(t.rgba >> 8 & 0xff);
  const double alpha = static_cast<double>(t.rgba & 0xff) / 255.0;
  std::vector<double> ratios;
  double sumR = 0, sumG = 0, sumB = 0;
  const std::size_t n = std::min(t.before.size(), t.after.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int br = static_cast<int>(t.before[i] >> 16 & 0xff), bg = static_cast<int>(t.before[i] >> 8 & 0xff),
              bb = static_cast<int>(t.before[i] & 0xff);
    const int ar = static_cast<int>(t.after[i] >> 16 & 0xff), ag = static_cast<int>(t.after[i] >> 8 & 0xff),
              ab = static_cast<int>(t.after[i] & 0xff);
    sumR += br, sumG += bg, sumB += bb;
    const double dr = cr - br, dg = cg - bg, db = cb - bb;
    const double len = dr * dr + dg * dg + db * db;
    if (len < 1) continue;
    const double coverage = ((ar - br) * dr + (ag - bg) * dg + (ab - bb) * db) / len;
    if (coverage < 0.6 * alpha) continue;
    const auto mix = [&](int c, int b) { return static_cast<int>(std::lround(b + alpha * (c - b))); };
    ratios.push_back(ContrastRatio(mix(cr, br), mix(cg, bg), mix(cb, bb), br, bg, bb));
  }
  if (ratios.empty()) {
    // Nothing of the text stands out: its colour against the mean of what is under it.
    if (n == 0) return 21;
    const auto mean = [&](double s) { return static_cast<int>(std::lround(s / static_cast<double>(n))); };
    const int br = mean(sumR), bg = mean(sumG), bb = mean(sumB);
    const auto mix = [&](int c, int b) { return static_cast<int>(std::lround(b + alpha * (c - b))); };
    return ContrastRatio(mix(cr, br), mix(cg, bg), mix(cb, bb), br, bg, bb);
  }
  const std::size_t k = ratios.size() / 5;
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(k), ratios.end());
  return ratios[k];
}

struct Box {
  float x0, y0, x1, y1;
};
// How far a block passes a box on its worst side (output pixels, 0 when inside).
float Passes(const Box& block, const Box& box) {
  return std::max({box.x0 - block.x0, block.x1 - box.x1, box.y0 - block.y0, block.y1 - box.y1, 0.0f});
}

// The nearest ancestor that draws something with an area: the button, pill or panel the
// text sits on.
const engine::Node* HolderOf(const engine::Node& n) {
  for (const engine::Node* p = n.Parent(); p; p = p->Parent()) {
    const auto* img = dynamic_cast<const engine::Image*>(p);
    if (!img) continue;
    if (dynamic_cast<const engine::ScrollView*>(p)) return p;
    const engine::Vec2 size = p->PixelSize();
    if (std::fabs(size.x) < 1 || std::fabs(size.y) < 1) continue;
    if (!img->sprite && img->color.a <= 0.01f) continue;
    return p;
  }
  return nullptr;
}

bool InsideScrollView(const engine::Node& n) {
  for (const engine::Node* p = n.Parent(); p; p = p->Parent())
    if (dynamic_cast<const engine::ScrollView*>(p)) return true;
  return false;
}

void Check(const DrawnText& t, const CanvasView& view, const ReadabilityRules& rules, ReadabilityReport& report) {
  if (!t.node) return;
  auto problem = [&](std::string what) { report.problems.push_back({Where(*t.node), t.text, std::move(what)}); };
  // A text past the canvas's edge is cut off, or not there at all, for the player; a list
  // scrolls its rows past its own edge and is left to its own clip.
  if (!t.text.empty() && t.w > 0 && t.h > 0 && !InsideScrollView(*t.node)) {
    const Box canvas{view.offsetX - rules.slack, view.offsetY - rules.slack,
                     view.offsetX + view.canvasWidth * view.scale + rules.slack,
                     view.offsetY + view.canvasHeight * view.scale + rules.slack};
    if (const float by = Passes({t.x, t.y, t.x + t.w, t.y + t.h}, canvas); by > 0)
      problem("leaves the canvas by " + std::to_string(std::lround(by)) + " px");
  }
  if (t.clipW <= 0 || t.clipH <= 0) return;
  ++report.texts;
  if (const double c = TextContrast(t); c < rules.minContrast) problem("contrast " + Fixed(c) + ":1");
  if (rules.minPixels > 0 && t.pixelSize < rules.minPixels)
    problem("font " + std::to_string(t.pixelSize) + " px");
  // Fields and lists scroll and clip their own texts; a text widget must fit.
  if (!dynamic_cast<const engine::Text*>(t.node)) return;
  const Box block{t.x, t.y, t.x + t.w, t.y + t.h};
  // The glyph box of a line is taller than its letters: a block may pass its rect
  // vertically by the font's own spacing before any letter does.
  const float lineSlack = static_cast<float>(t.pixelSize) * 0.25f + rules.slack;
  const Box own{t.boxX - rules.slack, t.boxY - lineSlack, t.boxX + t.boxW + rules.slack, t.boxY + t.boxH + lineSlack};
  if (const float by = Passes(block, own); by > 0) problem("leaves its rect by " + std::to_string(std::lround(by)) + " px");
  if (const engine::Node* holder = HolderOf(*t.node)) {
    const CanvasRect r = NodeRect(*holder);
    const Box box{view.ScreenX(r.left) - rules.slack, view.ScreenY(r.top) - lineSlack,
                  view.ScreenX(r.right) + rules.slack, view.ScreenY(r.bottom) + lineSlack};
    if (const float by = Passes(block, box); by > 0)
      problem("leaves " + holder->name + " by " + std::to_string(std::lround(by)) + " px");
  }
}

}  // namespace

double ContrastRatio(int r1, int g1, int b1, int r2, int g2, int b2) {
  const double a = Luminance(r1, g1, b1), b = Luminance(r2, g2, b2);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

ReadabilityReport CheckReadability(const std::vector<engine::Node*>& roots, int width, int height,
                                   const ReadabilityRules& rules, const std::string& pngFile) {
  ReadabilityReport report;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return report;
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  if (!sdl) {
    SDL_FreeSurface(surface);
    return report;
  }
  {
    Renderer renderer(sdl);
    std::vector<DrawnText> drawn;
    renderer.SetTextProbe([&](const DrawnText& t) { drawn.push_back(t); });
    FitCanvas(width, height);
    ApplyLayouts(roots);
    renderer.DrawFrame(roots, nullptr, 0);
    SDL_RenderFlush(sdl);
    for (const DrawnText& t : drawn) Check(t, renderer.View(), rules, report);
  }
  if (!pngFile.empty()) SaveSurfacePng(surface, pngFile, nullptr);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  return report;
}

void RegisterReadabilityCommand() {
  AddDriveCommand("readability", [](engine::Engine& eng, const std::string& line) {
    auto cmd = nlohmann::json::parse(line, nullptr, false);
    auto fail = [](const std::string& why) { return nlohmann::json{{"ok", false}, {"error", why}}.dump(); };
    int w = 540, h = 960;
    if (auto it = cmd.find("window"); it != cmd.end()) {
      if (!it->is_string() || std::sscanf(it->get<std::string>().c_str(), "%dx%d", &w, &h) != 2 || w < 100 || h < 100 ||
          w > 4096 || h > 4096)
        return fail("window must be WxH between 100 and 4096");
    }
    ReadabilityRules rules;
    if (auto it = cmd.find("minPixels"); it != cmd.end()) {
      if (!it->is_number_integer() || *it < 0 || *it > 200) return fail("minPixels must be a whole number up to 200");
      rules.minPixels = it->get<int>();
    }
    std::string file;
    if (auto it = cmd.find("file"); it != cmd.end()) {
      if (!it->is_string()) return fail("file must be a path");
      file = it->get<std::string>();
    }
    // Drawn at the asked size, then back to the window the client stands for.
    const shell::CanvasShape shape = shell::CurrentCanvasShape();
    const ReadabilityReport report = CheckReadability(eng.RenderRoots(), w, h, rules, file);
    shell::SetCanvasShape(shape);
    ApplyLayouts(eng.RenderRoots());
    nlohmann::json problems = nlohmann::json::array();
    for (const auto& p : report.problems) problems.push_back({{"where", p.where}, {"text", p.text}, {"what", p.what}});
    return nlohmann::json{{"ok", true}, {"texts", report.texts}, {"problems", problems}}.dump();
  });
}

}  // namespace app
