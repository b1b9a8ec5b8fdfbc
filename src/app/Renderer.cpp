#include "app/Renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/Input.h"
#include "engine/Assets.h"
#include "engine/ColourNames.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/Widgets.h"
#include "engine/http/ImageCodec.h"

namespace app {
namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;

constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Laid-out texts unused for this many frames are dropped once the cache is large: timers
// and scale pulses make a new text every frame, and the old ones must not pile up.
constexpr std::size_t kTextCacheSoftLimit = 256;
constexpr std::uint64_t kTextMaxIdleFrames = 90;
// Sized copies of pictures (see Impl::SizedCopy): one not drawn for this many frames goes,
// and the oldest go while they hold more than this many bytes.
constexpr std::uint64_t kSizedMaxIdleFrames = 600;
constexpr std::size_t kSizedMaxBytes = 48u << 20;
constexpr int kSizedMaxSide = 4096;
// Downloaded pictures larger than this are refused rather than trusted.
constexpr int kMaxPictureSide = 8192;

// Clamping comes first so that an out-of-range colour saturates instead of wrapping in the narrow
// cast: 1.2 gives 255 and -0.1 gives 0. Rounding to nearest turns 0.5 into 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
SDL_Color ToSdl(const Color& c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }
// Takes 0xRRGGBB without alpha, so 0x2e9e4f becomes 46/255, 158/255, 79/255. Alpha is the separate
// second argument.
Color Rgb(std::uint32_t hex, float a = 1) {
  return {static_cast<float>((hex >> 16) & 0xff) / 255, static_cast<float>((hex >> 8) & 0xff) / 255,
          static_cast<float>(hex & 0xff) / 255, a};
}
Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Alpha is left alone, so darkening a pressed button does not also make it see-through.
Color Shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The friendly palette of widgets that bring no picture of their own.
const Color kAccent = Rgb(0x2e9e4f);
const Color kAccentDark = Rgb(0x1f7a3a);
const Color kGold = Rgb(0xf2b233);
const Color kFieldFill = Rgb(0xfffdf8);
const Color kFieldBorder = Rgb(0xb9ad98);
const Color kInk = Rgb(0x2b2118);
const Color kPlaceholder = Rgb(0x6b6259);  // 4.5:1 and more on the field's paper
const Color kTrack = Rgb(0xcfc6b8);
const Color kRowHighlight = Rgb(0xe4f3e6);
const Color kCanvasBack = Rgb(0x17362a);
const Color kLetterbox = Rgb(0x0b0b0b);

// Pictures drawn as nine slices (corners kept, edges and middle stretched) with their
// border in picture pixels; every other picture is stretched whole.
struct NineSliceBorder {
  const char* path;
  int border;
};
// Paths are relative to the pictures folder and must match exactly. LoadFile cuts the folder off
// before it asks NineSliceOf.
constexpr NineSliceBorder kNineSlices[] = {{"ui/button.png", 40},         {"ui/button_pressed.png", 40},
                                           {"ui/button_disabled.png", 40}, {"ui/popup.png", 60},
                                           {"ui/panel.png", 40}};
// A result of 0 means the picture has no border, and Picture then stretches it whole.
int NineSliceOf(const std::string& assetPath) {
  for (const auto& n : kNineSlices)
    if (assetPath == n.path) return n.border;
  return 0;
}

// Whatever changes the pixels of a laid-out text has to be part of this key, or two different
// texts would share one texture. Overall opacity is left out on purpose: DrawText stores 255 in
// the low byte of rgba and applies the real alpha while copying, so a fading text keeps a single
// cache entry.
struct TextKey {
  std::string text;
  int px;
  std::uint32_t rgba;
  bool bold;
  bool rich;
  bool mono;  // every run in the base colour (shadows)
  int wrap;   // output pixels, 0: no wrapping
  engine::TextAlign align;
  // The defaulted comparison takes in a newly added field by itself. A field missing from the hash
  // below only costs collisions, whereas one missing here would return the wrong text.
  bool operator==(const TextKey&) const = default;
};
struct TextKeyHash {
  // The fields are mixed in one after another, each step depending on the hash so far, so the same
  // numbers in different fields lead to different results.
  std::size_t operator()(const TextKey& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(k.px));
    mix(k.rgba);
    // The three flags get a bit each, so their eight combinations stay distinct: bold and mono
    // together give 5.
    mix((k.bold ? 1u : 0u) | (k.rich ? 2u : 0u) | (k.mono ? 4u : 0u));
    mix(static_cast<std::size_t>(k.wrap));
    mix(static_cast<std::size_t>(k.align));
    return h;
  }
};
// The texture stays null when there is no font or a surface or texture could not be made. Such a
// block is cached too, so the layout is not tried again for each frame that draws the text.
struct TextBlock {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  int lastLineWidth = 0;  // where a caret after the text goes
  std::uint64_t lastUsed = 0;
};

// A stretch of text with one weight and one colour. An empty run with breakAfter set is
// meaningful: it stands for a blank line.
struct Run {
  std::string text;
  bool bold;
  SDL_Color color;
  bool breakAfter;
};

// Accepts #rrggbb and #rrggbbaa and leaves out untouched on failure. For example, #ff8000 gives
// 255, 128, 0 with alpha 255.
bool ParseHexColour(const std::string& s, SDL_Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  // The digits are checked up front because std::stoi throws on text that does not start with a
  // number, and would quietly accept a pair such as "1g" as 1.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  auto byte = [&](std::size_t i) { return static_cast<Uint8>(std::stoi(s.substr(i, 2), nullptr, 16)); };
  out = {byte(1), byte(3), byte(5), static_cast<Uint8>(s.size() == 9 ? byte(7) : 255)};
  return true;
}

// The rich-text subset: <b>..</b>, <color=#rrggbb[aa]> or <color=name>..</color>, line
// breaks (a newline, "<br>" or a written "\n"); <link="id">..</link> is drawn as its text
// (TextMeshLinkOpener finds it under a tap). Other tags of the usual markup are dropped; anything that
// is not a tag stays text.
std::vector<Run> ParseRuns(const std::string& text, bool rich, bool bold, SDL_Color base) {
  // The scan collects plain characters in cur and flushes them as a run just before the weight or
  // colour changes, so a run carries the state that held while its characters were read.
  std::vector<Run> runs;
  // The base colour sits at the bottom of the stack and is never popped, so colours.back() is
  // valid even after surplus closing tags.
  std::vector<SDL_Color> colours{base};
  int boldDepth = bold ? 1 : 0;
  std::string cur;
  auto flush = [&](bool brk) {
    // Empty text is dropped unless a line break is due. "a", two newlines and "b" give three runs,
    // the middle one empty, and Layout turns them into three lines.
    if (!cur.empty() || brk) runs.push_back({cur, boldDepth > 0, colours.back(), brk});
    cur.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      flush(true);
      ++i;
      continue;
    }
    if (rich && c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      flush(true);
      i += 2;
      continue;
    }
    if (rich && c == '<') {
      std::size_t end = text.find('>', i);
      // The closing bracket must be at most 32 characters away, which leaves room for 31
      // characters of tag. A lone "<" in ordinary prose therefore does not swallow the text up to
      // some distant ">".
      if (end != std::string::npos && end - i <= 32) {
        std::string tag = text.substr(i + 1, end - i - 1);
        // Tag names are compared in lower case, while the colour value below is cut from the tag
        // as written.
        std::string lower;
        for (char t : tag) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(t)));
        bool known = true;
        if (lower == "b") {
          flush(false);
          ++boldDepth;
        } else if (lower == "/b") {
          flush(false);
          // The floor is the weight the text started with: a surplus closing tag cannot turn a
          // bold label regular, nor push the depth below zero, where a later opening tag would
          // have no effect.
          boldDepth = std::max(bold ? 1 : 0, boldDepth - 1);
        } else if (lower.rfind("color=", 0) == 0) {
          SDL_Color col;
          std::string v = tag.substr(6);
          if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
          const auto named = engine::ColourByName(v);
          if (named) col = {named->r, named->g, named->b, named->a};
          if (named || ParseHexColour(v, col)) {
            flush(false);
            // The tag's alpha is scaled by the base alpha, so a half-transparent tag (128) on a
            // base of 255 stays 128 and on a base of 128 becomes 64.
            col.a = static_cast<Uint8>(col.a * base.a / 255);
            colours.push_back(col);
          } else {
            known = false;
          }
        } else if (lower == "/color") {
          flush(false);
          if (colours.size() > 1) colours.pop_back();
        } else if (lower == "br") {
          flush(true);
        } else if (lower == "i" || lower == "/i" || lower == "u" || lower == "/u" || lower.rfind("size=", 0) == 0 ||
                   lower == "/size" || lower.rfind("link=", 0) == 0 || lower == "/link") {
          // Drawn plain.
        } else {
          // An unknown tag, or a colour that does not parse, falls through to the plain-text path
          // below, so its "<" is kept and the scan goes on with the next character.
          known = false;
        }
        if (known) {
          i = end + 1;
          continue;
        }
      }
    }
    cur += c;
    ++i;
  }
  flush(false);
  return runs;
}

// Splits a run into words with their following spaces, so lines break between words.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::string w;
  for (std::size_t i = 0; i < s.size(); ++i) {
    w += s[i];
    if (s[i] == ' ' && (i + 1 == s.size() || s[i + 1] != ' ')) {
      out.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// The position, scale and units accumulated from the root down to a node. Positions stay in node
// units; Walk multiplies by ppu only when it needs a canvas rect.
struct Xf {
  Vec2 pos{0, 0};
  Vec2 scale{1, 1};
  float ppu = 1;
};

}  // namespace

struct Renderer::Impl {
  SDL_Renderer* r = nullptr;
  bool ttfStarted = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  bool fontMissingLogged = false;
  std::unordered_map<std::string, SDL_Texture*> pictures;  // by resolved path; null: missing
  // What is known of a picture's texture: it is kept at the size it is drawn at (the
  // canvas's scale), so a frame copies pixels instead of resampling big pictures.
  struct PictureInfo {
    // Needed to turn a border given in picture pixels into texture pixels: a border of 40 at scale
    // 0.5 is 20 pixels of the texture.
    float scale = 1;  // texture pixels per picture pixel
    int border = 0;   // nine-slice border in picture pixels (0: stretched whole)
    bool opaque = false;
  };
  std::unordered_map<SDL_Texture*, PictureInfo> info;
  float loadedScale = 0;  // the view scale the file pictures were prepared for
  struct Pixels {
    std::weak_ptr<const engine::Picture> owner;
    SDL_Texture* texture;
  };
  std::unordered_map<const engine::Picture*, Pixels> pixelPictures;
  std::unordered_map<TextKey, TextBlock, TextKeyHash> texts;
  std::uint64_t frame = 0;
  CanvasView view;
  std::vector<SDL_Rect> clips;
  std::vector<engine::Dropdown*> openLists;
  const InputRouter* input = nullptr;
  double seconds = 0;
  std::function<void(const DrawnText&)> probe;
  const Node* drawing = nullptr;  // the node whose texts are being drawn

  // The software renderer resamples a picture on every copy that changes its size, and
  // blends while it does; a nine-slice panel is nine such copies. For a shelf frame or a
  // panel that is most of a frame's work, every frame, for a result that does not change.
  // Such a picture is drawn once at the size it is shown at (its slices put together),
  // and that copy is what later frames draw, for as long as it is shown at that size.
  // A GPU resamples for nothing, and may lose target textures: there, nothing is kept.
  bool keepSizedCopies = false;
  struct SizedKey {
    SDL_Texture* source;
    int w, h;
    bool nineSlice;
    bool operator==(const SizedKey&) const = default;
  };
  struct SizedKeyHash {
    std::size_t operator()(const SizedKey& k) const {
      std::size_t h = std::hash<const void*>()(k.source);
      h = h * 31 + static_cast<std::size_t>(k.w);
      h = h * 31 + static_cast<std::size_t>(k.h);
      return h * 2 + (k.nineSlice ? 1 : 0);
    }
  };
  struct Sized {
    SDL_Texture* texture = nullptr;  // null: could not be made (drawn the slow way)
    std::uint64_t lastUsed = 0;
    std::size_t bytes = 0;
  };
  std::unordered_map<SizedKey, Sized, SizedKeyHash> sized;
  std::size_t sizedBytes = 0;

  // Merged layers (software renderer only, like the sized copies). A menu frame is mostly
  // the same translucent layers blended in the same order as the frame before; on a
  // software renderer that blending is most of the frame. So a frame is first written
  // down as a list of draw commands; the longest run from its start that the last
  // frames drew alike is drawn once into a texture of the output's size and later frames
  // copy that texture (no blending) and draw only what follows it. A command names its
  // texture by address: any texture destroyed moves `textureEpoch`, which drops the
  // merged copy, as another texture may later take the same address.
  struct Cmd {
    enum class Kind : std::uint8_t { Clear, Fill, Copy, Geometry };
    Kind kind = Kind::Clear;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    bool hasSrc = false;
    bool clipped = false;
    SDL_Color colour{0, 0, 0, 0};  // the draw colour, or the texture's colour and alpha mods
    SDL_Texture* texture = nullptr;
    SDL_Rect src{0, 0, 0, 0};
    SDL_FRect dst{0, 0, 0, 0};
    SDL_Rect clip{0, 0, 0, 0};
    std::uint32_t first = 0, count = 0;  // vertices of a geometry command
  };
  bool recording = false;
  bool clipOn = false;  // the clip the next command is drawn under
  SDL_Rect clipNow{0, 0, 0, 0};
  std::vector<Cmd> cmds, lastCmds;
  std::vector<SDL_Vertex> verts, lastVerts;
  std::uint64_t textureEpoch = 0;
  struct Merged {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::size_t count = 0;  // commands it holds, from the first; 0: none
    std::uint64_t epoch = 0;
  } merged;
  std::size_t lastPrefix = 0;  // commands the last frame shared with the one before it

  void Destroy(SDL_Texture* t) {
    if (!t) return;
    ++textureEpoch;
    SDL_DestroyTexture(t);
  }

  // ---- drawing, straight or into the frame's list ----------------------------------

  Cmd Recorded(Cmd::Kind kind) const {
    Cmd c;
    c.kind = kind;
    c.clipped = clipOn;
    if (clipOn) c.clip = clipNow;
    return c;
  }
  void Clear(SDL_Color colour) {
    if (!recording) {
      SDL_SetRenderDrawColor(r, colour.r, colour.g, colour.b, colour.a);
      SDL_RenderClear(r);
      return;
    }
    Cmd c = Recorded(Cmd::Kind::Clear);
    c.colour = colour;
    cmds.push_back(c);
  }
  // Fills under the draw colour and blend mode set just before.
  void Fill(const SDL_FRect& d) {
    if (!recording) {
      SDL_RenderFillRectF(r, &d);
      return;
    }
    Cmd c = Recorded(Cmd::Kind::Fill);
    SDL_GetRenderDrawColor(r, &c.colour.r, &c.colour.g, &c.colour.b, &c.colour.a);
    SDL_GetRenderDrawBlendMode(r, &c.blend);
    c.dst = d;
    cmds.push_back(c);
  }
  // Copies under the texture's colour, alpha and blend modes set just before.
  void Copy(SDL_Texture* t, const SDL_Rect* src, const SDL_FRect& d) {
    if (!recording) {
      SDL_RenderCopyF(r, t, src, &d);
      return;
    }
    Cmd c = Recorded(Cmd::Kind::Copy);
    c.texture = t;
    SDL_GetTextureColorMod(t, &c.colour.r, &c.colour.g, &c.colour.b);
    SDL_GetTextureAlphaMod(t, &c.colour.a);
    SDL_GetTextureBlendMode(t, &c.blend);
    if (src) {
      c.hasSrc = true;
      c.src = *src;
    }
    c.dst = d;
    cmds.push_back(c);
  }
  void Geometry(SDL_Texture* t, const SDL_Vertex* v, int n) {
    if (!recording) {
      SDL_RenderGeometry(r, t, v, n, nullptr, 0);
      return;
    }
    Cmd c = Recorded(Cmd::Kind::Geometry);
    c.texture = t;
    if (t) {
      SDL_GetTextureColorMod(t, &c.colour.r, &c.colour.g, &c.colour.b);
      SDL_GetTextureAlphaMod(t, &c.colour.a);
      SDL_GetTextureBlendMode(t, &c.blend);
    } else {
      SDL_GetRenderDrawBlendMode(r, &c.blend);
    }
    c.first = static_cast<std::uint32_t>(verts.size());
    c.count = static_cast<std::uint32_t>(n);
    verts.insert(verts.end(), v, v + n);
    cmds.push_back(c);
  }
  void SetClip(const SDL_Rect* clip) {
    clipOn = clip != nullptr;
    if (clip) clipNow = *clip;
    if (!recording) SDL_RenderSetClipRect(r, clip);
  }

  static bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
  static bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  }
  static bool SameColour(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  }
  bool SameCmd(const Cmd& a, const Cmd& b) const {
    if (a.kind != b.kind || a.blend != b.blend || a.clipped != b.clipped || a.texture != b.texture ||
        !SameColour(a.colour, b.colour))
      return false;
    if (a.clipped && !SameRect(a.clip, b.clip)) return false;
    switch (a.kind) {
      case Cmd::Kind::Clear:
        return true;
      case Cmd::Kind::Fill:
        return SameFRect(a.dst, b.dst);
      case Cmd::Kind::Copy:
        return a.hasSrc == b.hasSrc && (!a.hasSrc || SameRect(a.src, b.src)) && SameFRect(a.dst, b.dst);
      case Cmd::Kind::Geometry:
        return a.count == b.count &&
               std::memcmp(verts.data() + a.first, lastVerts.data() + b.first, sizeof(SDL_Vertex) * a.count) == 0;
    }
    return false;
  }
  // How many commands from the first this frame's list shares with the last frame's.
  std::size_t SharedPrefix() const {
    const std::size_t n = std::min(cmds.size(), lastCmds.size());
    std::size_t i = 0;
    while (i < n && SameCmd(cmds[i], lastCmds[i])) ++i;
    return i;
  }

  void Replay(std::size_t from, std::size_t to) {
    bool on = false;
    SDL_Rect applied{0, 0, 0, 0};
    SDL_RenderSetClipRect(r, nullptr);
    for (std::size_t i = from; i < to; ++i) {
      const Cmd& c = cmds[i];
      if (c.clipped != on || (c.clipped && !SameRect(c.clip, applied))) {
        on = c.clipped;
        applied = c.clip;
        SDL_RenderSetClipRect(r, on ? &applied : nullptr);
      }
      switch (c.kind) {
        case Cmd::Kind::Clear:
          SDL_SetRenderDrawColor(r, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
          SDL_RenderClear(r);
          break;
        case Cmd::Kind::Fill:
          SDL_SetRenderDrawBlendMode(r, c.blend);
          SDL_SetRenderDrawColor(r, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
          SDL_RenderFillRectF(r, &c.dst);
          break;
        case Cmd::Kind::Copy:
          SDL_SetTextureBlendMode(c.texture, c.blend);
          SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
          SDL_SetTextureAlphaMod(c.texture, c.colour.a);
          SDL_RenderCopyF(r, c.texture, c.hasSrc ? &c.src : nullptr, &c.dst);
          break;
        case Cmd::Kind::Geometry:
          if (c.texture) {
            SDL_SetTextureBlendMode(c.texture, c.blend);
            SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
            SDL_SetTextureAlphaMod(c.texture, c.colour.a);
          } else {
            SDL_SetRenderDrawBlendMode(r, c.blend);
          }
          SDL_RenderGeometry(r, c.texture, verts.data() + c.first, static_cast<int>(c.count), nullptr, 0);
          break;
      }
    }
    SDL_RenderSetClipRect(r, nullptr);
  }

  // Draws the frame's list: the merged copy of its unchanged start, then the rest.
  void Present(int w, int h) {
    const std::size_t shared = SharedPrefix();
    if (merged.count > 0 && (shared < merged.count || merged.epoch != textureEpoch || merged.w != w || merged.h != h))
      merged.count = 0;
    // A start that three frames drew alike is worth merging; more of it once it grows by
    // a good part, so a caret or a pulse part-way down does not remerge every frame.
    const std::size_t stable = std::min(shared, lastPrefix);
    const bool grow = stable > merged.count && (merged.count == 0 || stable >= merged.count + std::max<std::size_t>(8, merged.count / 4) ||
                                                 stable == cmds.size());
    if (grow && stable >= 4) {
      if (merged.texture && (merged.w != w || merged.h != h)) {
        Destroy(merged.texture);
        merged.texture = nullptr;
      }
      if (!merged.texture) {
        merged.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        merged.w = w;
        merged.h = h;
      }
      SDL_Texture* was = SDL_GetRenderTarget(r);
      if (merged.texture && SDL_SetRenderTarget(r, merged.texture) == 0) {
        Replay(0, stable);
        SDL_SetRenderTarget(r, was);
        merged.count = stable;
        merged.epoch = textureEpoch;
      } else {
        merged.count = 0;
      }
    }
    std::size_t from = 0;
    if (merged.count > 0) {
      SDL_RenderSetClipRect(r, nullptr);
      SDL_SetTextureBlendMode(merged.texture, SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(merged.texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(merged.texture, 255);
      SDL_RenderCopy(r, merged.texture, nullptr, nullptr);
      from = merged.count;
    }
    Replay(from, cmds.size());
    lastPrefix = shared;
    std::swap(cmds, lastCmds);
    std::swap(verts, lastVerts);
    cmds.clear();
    verts.clear();
  }

  ~Impl() {
    for (auto& [k, t] : pictures)
      Destroy(t);
    for (auto& [k, p] : pixelPictures)
      Destroy(p.texture);
    for (auto& [k, b] : texts)
      Destroy(b.texture);
    for (auto& [k, c] : sized)
      Destroy(c.texture);
    Destroy(merged.texture);
    for (auto& [k, f] : fonts)
      if (f) TTF_CloseFont(f);
    if (ttfStarted) TTF_Quit();
  }

  // ---- resources ------------------------------------------------------------------

  TTF_Font* Font(int px, bool bold) {
    // Clamping before the lookup makes sizes beyond the range share an entry: 500 and 400 both use
    // the 400-pixel font.
    px = std::clamp(px, 4, 400);
    auto key = std::make_pair(px, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = ttfStarted ? TTF_OpenFont(bold ? kFontBold : kFontRegular, px) : nullptr;
    if (!f && bold) f = ttfStarted ? TTF_OpenFont(kFontRegular, px) : nullptr;
    if (!f && !fontMissingLogged) {
      fontMissingLogged = true;
      engine::log::Warning(std::string("renderer: no font (") + kFontRegular + "): texts are not drawn");
    }
    // A failure is stored as null as well, so a missing font file is not looked for again with
    // each text.
    fonts[key] = f;
    return f;
  }

  // Halves while the picture is more than twice too big, then resamples once: linear
  // filtering alone would skip pixels on a strong reduction.
  static SDL_Surface* Shrink(SDL_Surface* s, int w, int h) {
    // Going from 1000 to 300 pixels halves once to 500, stops because 250 would be too small, and
    // resamples 500 to 300 below. Both sides must allow the halving.
    while (s->w / 2 >= w && s->h / 2 >= h) {
      SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, s->w / 2, s->h / 2, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!half || SDL_SoftStretchLinear(s, nullptr, half, nullptr) != 0) {
        if (half) SDL_FreeSurface(half);
        return s;
      }
      SDL_FreeSurface(s);
      s = half;
    }
    if (s->w == w && s->h == h) return s;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out || SDL_SoftStretchLinear(s, nullptr, out, nullptr) != 0) {
      if (out) SDL_FreeSurface(out);
      return s;
    }
    SDL_FreeSurface(s);
    return out;
  }

  // Reads the pixels as 32-bit words with alpha in the top byte, so the surface must be ARGB8888,
  // as LoadFile makes it. One pixel that is not fully opaque settles the answer. If the surface
  // cannot be locked the answer is false, which only costs blending.
  static bool Opaque(SDL_Surface* s) {
    if (SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
      // Rows are stepped by pitch and not by width, since a surface may pad its rows.
      const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x)
        if ((row[x] >> 24) != 0xff) {
          opaque = false;
          break;
        }
    }
    SDL_UnlockSurface(s);
    return opaque;
  }

  SDL_Texture* LoadFile(const std::string& path) {
    auto it = pictures.find(path);
    if (it != pictures.end()) return it->second;
    SDL_Texture* t = nullptr;
    PictureInfo pi;
    // The game's own pictures, read by the decoder downloads go through (no second PNG
    // library in the process), with room for full-screen backgrounds.
    std::optional<engine::Picture> decoded;
    if (auto bytes = engine::ReadFile(path))
      decoded = engine::DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(),
                                      static_cast<long long>(engine::kMaxPictureSide) * engine::kMaxPictureSide);
    SDL_Surface* raw = decoded ? SDL_CreateRGBSurfaceWithFormatFrom(decoded->rgba.data(), decoded->width,
                                                                     decoded->height, 32, decoded->width * 4,
                                                                     SDL_PIXELFORMAT_RGBA32)
                               : nullptr;
    if (raw) {
      SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
      decoded.reset();
      if (s && view.scale < 0.95f) {
        int w = std::max(1, static_cast<int>(std::lround(s->w * view.scale)));
        int h = std::max(1, static_cast<int>(std::lround(s->h * view.scale)));
        int nativeW = s->w;
        s = Shrink(s, w, h);
        pi.scale = static_cast<float>(s->w) / static_cast<float>(nativeW);
      }
      if (s) {
        pi.opaque = Opaque(s);
        t = SDL_CreateTextureFromSurface(r, s);
        SDL_FreeSurface(s);
      }
    }
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    else engine::log::Warning("renderer: cannot load picture " + path + ": not a PNG or JPEG file it can read");
    pictures[path] = t;
    const std::string prefix = engine::AssetRoot() + "/pictures/";
    if (t && path.rfind(prefix, 0) == 0) pi.border = NineSliceOf(path.substr(prefix.size()));
    if (t) info[t] = pi;
    return t;
  }

  // A window resized far enough makes the prepared sizes wrong: prepare them again.
  void MatchPicturesToView() {
    if (loadedScale > 0 && std::fabs(view.scale - loadedScale) <= loadedScale * 0.05f) return;
    ForgetSized(nullptr);
    for (auto& [k, t] : pictures)
      if (t) {
        info.erase(t);
        Destroy(t);
      }
    pictures.clear();
    loadedScale = view.scale;
  }

  SDL_Texture* PictureTexture(const engine::Sprite& sprite) {
    if (!sprite) return nullptr;
    const engine::Picture& pic = *sprite;
    if (!pic.rgba.empty()) {
      auto it = pixelPictures.find(&pic);
      if (it != pixelPictures.end()) {
        if (it->second.owner.lock() == sprite) return it->second.texture;
        // Another picture now lives at this address.
        ForgetSized(it->second.texture);
        Destroy(it->second.texture);
        pixelPictures.erase(it);
      }
      SDL_Texture* t = nullptr;
      bool sane = pic.width > 0 && pic.height > 0 && pic.width <= kMaxPictureSide && pic.height <= kMaxPictureSide &&
                  pic.rgba.size() == static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4;
      if (sane) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pic.rgba.data()), pic.width,
                                                            pic.height, 32, pic.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (s) {
          t = SDL_CreateTextureFromSurface(r, s);
          SDL_FreeSurface(s);
        }
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      } else {
        engine::log::Warning("renderer: picture pixels do not match its size; not drawn");
      }
      pixelPictures[&pic] = {sprite, t};
      return t;
    }
    if (pic.path.empty()) return nullptr;
    std::string path = pic.path[0] == '/' ? pic.path : engine::AssetRoot() + "/pictures/" + pic.path;
    return LoadFile(path);
  }

  SDL_Texture* UiPicture(const char* name) { return LoadFile(engine::AssetRoot() + "/pictures/ui/" + name); }

  // The returned pointer stays good while other texts are added, since an unordered_map does not
  // move its elements when it grows. It ends when EvictTexts removes the entry, which happens only
  // after drawing.
  const TextBlock* Text(const TextKey& key) {
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastUsed = frame;
      return &it->second;
    }
    TextBlock block = Layout(key);
    block.lastUsed = frame;
    return &texts.emplace(key, block).first->second;
  }

  // Works in three passes: cut the runs into words and place them on lines, measure the lines for
  // alignment, then render the words onto one surface that becomes the texture. The size is known
  // only after the second pass, so nothing can be rendered earlier.
  TextBlock Layout(const TextKey& key) {
    TextBlock block;
    TTF_Font* regular = Font(key.px, false);
    TTF_Font* boldFont = Font(key.px, true);
    if (!regular) return block;
    // The base is opaque here because the overall alpha is applied when the block is copied. The
    // alpha of a colour tag is different: it belongs to single words and is rendered into the
    // pixels.
    SDL_Color base{static_cast<Uint8>(key.rgba >> 24), static_cast<Uint8>(key.rgba >> 16),
                   static_cast<Uint8>(key.rgba >> 8), 255};
    std::vector<Run> runs = ParseRuns(key.text, key.rich, key.bold, base);
    struct Piece {
      std::string text;
      TTF_Font* font;
      SDL_Color color;
      int x, w;
    };
    std::vector<std::vector<Piece>> lines(1);
    int x = 0;
    auto width = [](TTF_Font* f, const std::string& s) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
      return w;
    };
    for (const Run& run : runs) {
      TTF_Font* f = run.bold && boldFont ? boldFont : regular;
      SDL_Color col = key.mono ? base : run.color;
      for (const std::string& word : Words(run.text)) {
        int w = width(f, word);
        // A word is moved only when something already stands on the line, so a word wider than the
        // wrap width gets a line of its own and runs over instead of breaking endlessly. With wrap
        // 100, a word 40 wide at x 70 moves down, since 110 exceeds 100.
        if (key.wrap > 0 && x > 0 && x + w > key.wrap) {
          // The spaces that end the line are not carried over.
          lines.emplace_back();
          x = 0;
        }
        // Spaces at the start of a later line are skipped, so wrapped lines begin flush. Those at
        // the start of the first line are kept.
        if (x == 0 && lines.size() > 1 && lines.back().empty() && word.find_first_not_of(' ') == std::string::npos)
          continue;
        lines.back().push_back({word, f, col, x, w});
        x += w;
      }
      if (run.breakAfter) {
        lines.emplace_back();
        x = 0;
      }
    }
    // The regular font sets the line height for the whole block, so a bold word does not shift the
    // lines under it.
    int lineSkip = std::max(1, TTF_FontLineSkip(regular));
    int maxW = 0;
    std::vector<int> lineW;
    for (auto& l : lines) {
      int w = 0;
      for (auto& p : l) w = std::max(w, p.x + p.w);
      // Trailing spaces do not count for alignment.
      if (!l.empty()) {
        const Piece& last = l.back();
        std::size_t end = last.text.find_last_not_of(' ');
        if (end == std::string::npos) w = last.x;
        else if (end + 1 < last.text.size()) w = last.x + width(last.font, last.text.substr(0, end + 1));
      }
      lineW.push_back(w);
      maxW = std::max(maxW, w);
    }
    // At least one pixel wide, so a text of blank lines or only spaces still gives a valid surface
    // with its proper height.
    block.w = std::max(1, maxW);
    block.h = lineSkip * static_cast<int>(lines.size());
    block.lastLineWidth = lineW.back();
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, block.w, block.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return block;
    SDL_FillRect(surf, nullptr, 0);
    for (std::size_t li = 0; li < lines.size(); ++li) {
      int offset = 0;
      if (key.align == engine::TextAlign::Center) offset = (block.w - lineW[li]) / 2;
      else if (key.align == engine::TextAlign::Right) offset = block.w - lineW[li];
      for (const Piece& p : lines[li]) {
        if (p.text.find_first_not_of(' ') == std::string::npos) continue;
        SDL_Surface* g = TTF_RenderUTF8_Blended(p.font, p.text.c_str(), p.color);
        if (!g) continue;
        // Copy, not blend: blending onto the transparent block would darken the edges.
        SDL_SetSurfaceBlendMode(g, SDL_BLENDMODE_NONE);
        SDL_Rect dst{offset + p.x, static_cast<int>(li) * lineSkip, g->w, g->h};
        SDL_BlitSurface(g, nullptr, surf, &dst);
        SDL_FreeSurface(g);
      }
    }
    block.texture = SDL_CreateTextureFromSurface(r, surf);
    SDL_FreeSurface(surf);
    if (block.texture) SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
    return block;
  }

  // The sized copies made from `source` (null: all of them), before it is destroyed.
  void ForgetSized(SDL_Texture* source) {
    for (auto it = sized.begin(); it != sized.end();) {
      if (!source || it->first.source == source) {
        Destroy(it->second.texture);
        sizedBytes -= it->second.bytes;
        it = sized.erase(it);
      } else {
        ++it;
      }
    }
  }

  void EvictSized() {
    if (frame % 60 != 0 && sizedBytes <= kSizedMaxBytes) return;
    for (auto it = sized.begin(); it != sized.end();) {
      if (frame - it->second.lastUsed > kSizedMaxIdleFrames) {
        Destroy(it->second.texture);
        sizedBytes -= it->second.bytes;
        it = sized.erase(it);
      } else {
        ++it;
      }
    }
    while (sizedBytes > kSizedMaxBytes && !sized.empty()) {
      auto oldest = sized.begin();
      for (auto it = sized.begin(); it != sized.end(); ++it)
        if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
      Destroy(oldest->second.texture);
      sizedBytes -= oldest->second.bytes;
      sized.erase(oldest);
    }
  }

  // `t` drawn once into a texture of w x h output pixels (stretched whole, or its nine
  // slices), untinted and unblended; null when no such texture can be made.
  SDL_Texture* SizedCopy(SDL_Texture* t, int tw, int th, const PictureInfo& pi, int w, int h, bool nineSlice) {
    const SizedKey key{t, w, h, nineSlice};
    if (auto it = sized.find(key); it != sized.end()) {
      it->second.lastUsed = frame;
      return it->second.texture;
    }
    Sized made;
    made.lastUsed = frame;
    made.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (made.texture) {
      SDL_Texture* was = SDL_GetRenderTarget(r);
      if (SDL_SetRenderTarget(r, made.texture) == 0) {
        // Drawn now, not into the frame's list.
        const bool wasRecording = recording;
        recording = false;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        const SDL_FRect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
        if (nineSlice) NineSlice(t, tw, th, pi.border, pi.scale, whole);
        else SDL_RenderCopyF(r, t, nullptr, &whole);
        recording = wasRecording;
        SDL_SetRenderTarget(r, was);
        SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
        made.bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
      } else {
        Destroy(made.texture);
        made.texture = nullptr;
      }
    }
    sizedBytes += made.bytes;
    sized.emplace(key, made);
    return made.texture;
  }

  void EvictTexts() {
    EvictSized();
    if (texts.size() <= kTextCacheSoftLimit) return;
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastUsed > kTextMaxIdleFrames) {
        Destroy(it->second.texture);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = pixelPictures.begin(); it != pixelPictures.end();) {
      if (it->second.owner.expired()) {
        ForgetSized(it->second.texture);
        Destroy(it->second.texture);
        it = pixelPictures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // ---- primitives -----------------------------------------------------------------

  SDL_FRect ToScreen(const CanvasRect& c) const {
    return {view.ScreenX(c.left), view.ScreenY(c.top), c.Width() * view.scale, c.Height() * view.scale};
  }

  void FillRect(const SDL_FRect& d, const Color& c) {
    if (c.a <= 0) return;
    SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawBlendMode(r, s.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, s.r, s.g, s.b, s.a);
    Fill(d);
  }

  void Polygon(const std::vector<SDL_FPoint>& pts, SDL_FPoint centre, const Color& c) {
    if (c.a <= 0 || pts.size() < 2) return;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_Color s = ToSdl(c);
    std::vector<SDL_Vertex> v;
    v.reserve(pts.size() * 3);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      v.push_back({centre, s, {0, 0}});
      v.push_back({pts[i], s, {0, 0}});
      v.push_back({pts[i + 1], s, {0, 0}});
    }
    Geometry(nullptr, v.data(), static_cast<int>(v.size()));
  }

  void RoundedRect(const SDL_FRect& d, float radius, const Color& c) {
    if (c.a <= 0 || d.w <= 0 || d.h <= 0) return;
    // Limiting the radius to half of the shorter side is what turns a rect into a pill when a
    // caller passes half its height, and keeps corners from crossing in a narrow one.
    radius = std::min({radius, d.w / 2, d.h / 2});
    if (radius < 1) {
      FillRect(d, c);
      return;
    }
    constexpr int kSeg = 6;
    std::vector<SDL_FPoint> pts;
    // The corner centres run top right, top left, bottom left, bottom right. That matches angles
    // growing anticlockwise from the right, with the sine subtracted because screen y points down.
    const float cx[4] = {d.x + d.w - radius, d.x + radius, d.x + radius, d.x + d.w - radius};
    const float cy[4] = {d.y + radius, d.y + radius, d.y + d.h - radius, d.y + d.h - radius};
    for (int corner = 0; corner < 4; ++corner) {
      for (int i = 0; i <= kSeg; ++i) {
        float a = static_cast<float>(M_PI) / 2 * (static_cast<float>(corner) + static_cast<float>(i) / kSeg);
        pts.push_back({cx[corner] + radius * std::cos(a), cy[corner] - radius * std::sin(a)});
      }
    }
    // Closes the outline: 4 corners of 7 points plus this one make 29 points and 28 triangles.
    pts.push_back(pts.front());
    Polygon(pts, {d.x + d.w / 2, d.y + d.h / 2}, c);
  }

  void Circle(SDL_FPoint centre, float radius, const Color& c) {
    std::vector<SDL_FPoint> pts;
    constexpr int kSeg = 28;
    // The end point is included, so the last one falls on the first and closes the ring.
    for (int i = 0; i <= kSeg; ++i) {
      float a = 2 * static_cast<float>(M_PI) * static_cast<float>(i) / kSeg;
      pts.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    Polygon(pts, centre, c);
  }

  static SDL_FRect Inset(const SDL_FRect& d, float by) { return {d.x + by, d.y + by, d.w - 2 * by, d.h - 2 * by}; }

  // Modulation stays on the texture after the call. Since textures are shared by widgets, each
  // draw has to set it again and must not rely on what an earlier one left.
  void Tint(SDL_Texture* t, const Color& c) {
    SDL_Color s = ToSdl(c);
    SDL_SetTextureColorMod(t, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(t, s.a);
  }

  // A picture stretched over its rect with its corners kept (rounded buttons and panels
  // drawn at any size).
  void NineSlice(SDL_Texture* t, int tw, int th, int border, float textureScale, const SDL_FRect& d) {
    int c = std::clamp(static_cast<int>(std::lround(static_cast<float>(border) * textureScale)), 1, std::min(tw, th) / 2);
    // Picture pixels are reference pixels, as the templates are laid out.
    float cd = std::min({static_cast<float>(border) * view.scale, d.w / 2, d.h / 2});
    const int sx[4] = {0, c, tw - c, tw};
    const int sy[4] = {0, c, th - c, th};
    // Each edge between slices is rounded once and shared by the slices on both sides: the
    // renderers cut a fractional rect to whole pixels each on its own, which would leave a
    // one-pixel gap (or a doubled line) wherever two slices meet off the pixel grid.
    // A corner within a pixel or so of its texture size is drawn at exactly that size: a
    // plain copy instead of a resampling blit.
    const float corner = std::fabs(cd - static_cast<float>(c)) < 1.5f ? static_cast<float>(c) : std::round(cd);
    auto edges = [corner](float from, float size, float out[4]) {
      out[0] = std::round(from);
      out[3] = std::max(out[0], std::round(from + size));
      out[1] = std::min(out[0] + corner, out[3]);
      out[2] = std::max(out[3] - corner, out[1]);
    };
    float dx[4], dy[4];
    edges(d.x, d.w, dx);
    edges(d.y, d.h, dy);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        SDL_Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
        SDL_FRect dst{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
        if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) Copy(t, &src, dst);
      }
  }

  // Radial fill: clockwise from the top, as a clock hand sweeps.
  void Radial(SDL_Texture* t, const SDL_FRect& d, float amount, const Color& c) {
    if (amount <= 0) return;
    SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (t) {
      Tint(t, Color::White());
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    std::vector<float> angles;
    constexpr int kSteps = 48;
    float end = amount * 2 * static_cast<float>(M_PI);
    for (int i = 0; i <= kSteps; ++i) angles.push_back(end * static_cast<float>(i) / kSteps);
    // The rect's corners, so the fan follows the edges instead of cutting them.
    for (int k = 0; k < 4; ++k) {
      float a = static_cast<float>(M_PI) / 4 + static_cast<float>(k) * static_cast<float>(M_PI) / 2;
      if (a < end) angles.push_back(a);
    }
    std::sort(angles.begin(), angles.end());
    auto at = [&](float a) {
      float dxn = std::sin(a), dyn = -std::cos(a);  // screen y down
      float m = std::max(std::fabs(dxn), std::fabs(dyn));
      float u = 0.5f + dxn / m / 2, v = 0.5f + dyn / m / 2;
      return SDL_Vertex{{d.x + u * d.w, d.y + v * d.h}, s, {u, v}};
    };
    SDL_Vertex centre{{d.x + d.w / 2, d.y + d.h / 2}, s, {0.5f, 0.5f}};
    std::vector<SDL_Vertex> v;
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
      v.push_back(centre);
      v.push_back(at(angles[i]));
      v.push_back(at(angles[i + 1]));
    }
    Geometry(t, v.data(), static_cast<int>(v.size()));
  }

  void Picture(SDL_Texture* t, SDL_FRect d, const Color& c, const engine::Image* img, bool allowNineSlice) {
    if (c.a <= 0 || d.w <= 0 || d.h <= 0) return;
    engine::FillMethod fill = img ? img->fillMethod : engine::FillMethod::None;
    float amount = img ? std::clamp(img->fillAmount, 0.0f, 1.0f) : 1.0f;
    int tw = 0, th = 0;
    if (t) SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    if (t && img && img->preserveAspect && tw > 0 && th > 0) {
      float k = std::min(d.w / static_cast<float>(tw), d.h / static_cast<float>(th));
      float w = static_cast<float>(tw) * k, h = static_cast<float>(th) * k;
      d = {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
    }
    if (fill == engine::FillMethod::Radial) {
      if (t) {
        SDL_Color s = ToSdl(c);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        Radial(t, d, amount, Color{static_cast<float>(s.r) / 255, static_cast<float>(s.g) / 255,
                                   static_cast<float>(s.b) / 255, static_cast<float>(s.a) / 255});
      } else {
        Radial(nullptr, d, amount, c);
      }
      return;
    }
    if (!t) {
      SDL_FRect f = d;
      if (fill == engine::FillMethod::Horizontal) f.w *= amount;
      FillRect(f, c);
      return;
    }
    PictureInfo pi;
    if (auto found = info.find(t); found != info.end()) pi = found->second;
    const bool nineSlice = allowNineSlice && pi.border > 0 && fill == engine::FillMethod::None;
    if (keepSizedCopies && fill == engine::FillMethod::None) {
      // The copy covers the whole pixels the slow way would have touched.
      const float x0 = std::round(d.x), y0 = std::round(d.y);
      const int w = static_cast<int>(std::round(d.x + d.w) - x0), h = static_cast<int>(std::round(d.y + d.h) - y0);
      const bool resized = std::abs(w - tw) > 1 || std::abs(h - th) > 1;
      if ((nineSlice || resized) && w > 0 && h > 0 && w <= kSizedMaxSide && h <= kSizedMaxSide) {
        if (SDL_Texture* copy = SizedCopy(t, tw, th, pi, w, h, nineSlice)) {
          SDL_SetTextureBlendMode(copy, pi.opaque && !nineSlice && c.a >= 1.0f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
          Tint(copy, c);
          const SDL_FRect at{x0, y0, static_cast<float>(w), static_cast<float>(h)};
          Copy(copy, nullptr, at);
          return;
        }
      }
    }
    // Copying an opaque picture needs no blending, which is most of a frame's work.
    SDL_SetTextureBlendMode(t, pi.opaque && c.a >= 1.0f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    Tint(t, c);
    if (fill == engine::FillMethod::Horizontal) {
      SDL_Rect src{0, 0, static_cast<int>(std::lround(static_cast<float>(tw) * amount)), th};
      SDL_FRect dst{d.x, d.y, d.w * amount, d.h};
      if (src.w > 0 && dst.w > 0) Copy(t, &src, dst);
      return;
    }
    if (allowNineSlice && pi.border > 0) {
      NineSlice(t, tw, th, pi.border, pi.scale, d);
      return;
    }
    // Drawn at its prepared size (give or take rounding): a plain copy, no resampling.
    if (std::fabs(d.w - static_cast<float>(tw)) < 1.5f && std::fabs(d.h - static_cast<float>(th)) < 1.5f)
      d = {std::round(d.x + (d.w - static_cast<float>(tw)) / 2), std::round(d.y + (d.h - static_cast<float>(th)) / 2),
           static_cast<float>(tw), static_cast<float>(th)};
    Copy(t, nullptr, d);
  }

  // Text laid out for a rect of `box` (output pixels), vertically centred.
  void DrawText(const std::string& text, float fontSize, bool bold, bool rich, engine::TextAlign align,
                const Color& color, const SDL_FRect& box, const engine::DropShadow* shadow, bool wrap = true,
                float* caretX = nullptr) {
    if (text.empty() || color.a <= 0) return;
    int px = static_cast<int>(std::lround(fontSize * view.scale));
    if (px < 4) return;
    int wrapPx = wrap && box.w > 0 ? static_cast<int>(box.w) : 0;
    auto draw = [&](const Color& c, bool mono, float ox, float oy) -> const TextBlock* {
      SDL_Color s = ToSdl(c);
      std::uint32_t rgba = (static_cast<std::uint32_t>(s.r) << 24) | (static_cast<std::uint32_t>(s.g) << 16) |
                           (static_cast<std::uint32_t>(s.b) << 8) | 255u;
      const TextBlock* b = Text({text, px, rgba, bold, rich, mono, wrapPx, align});
      if (!b->texture) return b;
      float x = box.x;
      if (align == engine::TextAlign::Center) x = box.x + (box.w - static_cast<float>(b->w)) / 2;
      else if (align == engine::TextAlign::Right) x = box.x + box.w - static_cast<float>(b->w);
      float y = box.y + (box.h - static_cast<float>(b->h)) / 2;
      SDL_FRect d{std::round(x + ox), std::round(y + oy), static_cast<float>(b->w), static_cast<float>(b->h)};
      const bool probed = probe && !mono;
      DrawnText seen;
      if (probed) seen = ProbeBefore(text, px, c, d, box);
      SDL_SetTextureColorMod(b->texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(b->texture, s.a);
      Copy(b->texture, nullptr, d);
      if (probed) ProbeAfter(seen);
      if (caretX) *caretX = d.x + static_cast<float>(b->lastLineWidth);
      return b;
    };
    if (shadow && shadow->enabled) {
      Color sc = shadow->color;
      sc.a *= color.a;
      float* keep = caretX;
      caretX = nullptr;
      draw(sc, true, shadow->offset.x * view.scale, -shadow->offset.y * view.scale);
      caretX = keep;
    }
    draw(color, false, 0, 0);
  }

  DrawnText ProbeBefore(const std::string& text, int px, const Color& c, const SDL_FRect& d, const SDL_FRect& box) {
    DrawnText seen;
    seen.node = drawing;
    seen.text = text;
    seen.pixelSize = px;
    seen.x = d.x, seen.y = d.y, seen.w = d.w, seen.h = d.h;
    seen.boxX = box.x, seen.boxY = box.y, seen.boxW = box.w, seen.boxH = box.h;
    SDL_Color s = ToSdl(c);
    seen.rgba = (static_cast<std::uint32_t>(s.r) << 24) | (static_cast<std::uint32_t>(s.g) << 16) |
                (static_cast<std::uint32_t>(s.b) << 8) | s.a;
    SDL_Rect area = ClipFor(d);
    SDL_Rect visible = area;
    if (!clips.empty() && !SDL_IntersectRect(&area, &clips.back(), &visible)) visible = {0, 0, 0, 0};
    SDL_Rect whole{0, 0, view.outputWidth, view.outputHeight};
    if (!SDL_IntersectRect(&visible, &whole, &visible)) visible = {0, 0, 0, 0};
    seen.clipX = visible.x, seen.clipY = visible.y, seen.clipW = visible.w, seen.clipH = visible.h;
    if (visible.w > 0 && visible.h > 0) ReadPixels(visible, seen.before);
    return seen;
  }
  void ProbeAfter(DrawnText& seen) {
    if (seen.clipW > 0 && seen.clipH > 0) ReadPixels({seen.clipX, seen.clipY, seen.clipW, seen.clipH}, seen.after);
    probe(seen);
  }
  void ReadPixels(const SDL_Rect& area, std::vector<std::uint32_t>& out) {
    out.assign(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h), 0);
    if (SDL_RenderReadPixels(r, &area, SDL_PIXELFORMAT_ARGB8888, out.data(), area.w * 4) != 0) out.clear();
  }

  // ---- widgets --------------------------------------------------------------------

  void DrawImage(engine::Image& img, const SDL_FRect& d, bool nineSlice = true) {
    // A missing sprite and a failed one differ: without a sprite the rect is filled with the
    // colour, while a sprite that could not be loaded draws nothing, not a coloured block.
    SDL_Texture* t = PictureTexture(img.sprite);
    if (img.shadow.enabled) {
      Color sc = img.shadow.color;
      sc.a *= img.color.a;
      SDL_FRect sd{d.x + img.shadow.offset.x * view.scale, d.y - img.shadow.offset.y * view.scale, d.w, d.h};
      if (t) Picture(t, sd, sc, &img, nineSlice);
      else if (!img.sprite) Picture(nullptr, sd, sc, &img, false);
    }
    if (t) Picture(t, d, img.color, &img, nineSlice);
    else if (!img.sprite) Picture(nullptr, d, img.color, &img, false);
  }

  void DrawButton(engine::Button& b, SDL_FRect d) {
    bool pressed = b.pressed && b.interactable;
    const bool disabled = !b.interactable && !b.selected;
    if (SDL_Texture* t = PictureTexture(b.sprite)) {
      // A picture of its own: pressed darkens and sinks it a little, disabled turns it to a
      // darker grey of itself, on which the white labels stay readable.
      Color c = b.color;
      if (disabled) {
        const float grey = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * 0.55f + 0.08f;
        c = {grey, grey, grey, c.a};
      }
      else if (pressed) c = Shade(c, 0.82f);
      if (pressed) d = Inset(d, std::min(d.w, d.h) * 0.03f);
      if (b.shadow.enabled) {
        Color sc = b.shadow.color;
        sc.a *= c.a;
        Picture(t, {d.x + b.shadow.offset.x * view.scale, d.y - b.shadow.offset.y * view.scale, d.w, d.h}, sc, &b, true);
      }
      Picture(t, d, c, &b, true);
      return;
    }
    // No picture of its own: the game's rounded button in its state, tinted by the colour.
    const char* name = disabled ? "button_disabled.png" : pressed ? "button_pressed.png" : "button.png";
    SDL_Texture* ui = UiPicture(name);
    if (!ui && std::strcmp(name, "button.png") != 0) ui = UiPicture("button.png");
    if (ui) {
      Picture(ui, d, b.color, nullptr, true);
      return;
    }
    Color fill = (b.color == Color::White()) ? kAccent : b.color;
    if (disabled) fill = {fill.r * 0.3f + 0.3f, fill.g * 0.3f + 0.3f, fill.b * 0.3f + 0.3f, fill.a};
    else if (pressed) fill = Shade(fill, 0.82f);
    float radius = std::min(d.w, d.h) * 0.3f;
    RoundedRect({d.x, d.y + d.h * 0.06f, d.w, d.h * 0.94f}, radius, Shade(fill, 0.7f));
    RoundedRect({d.x, d.y, d.w, d.h * 0.94f}, radius, fill);
  }

  void DrawToggle(engine::Toggle& t, const SDL_FRect& d) {
    if (PictureTexture(t.sprite)) {
      Color c = t.color;
      if (!t.IsOn()) c = {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a * 0.7f};
      Picture(PictureTexture(t.sprite), d, c, &t, true);
      return;
    }
    if (SDL_Texture* ui = UiPicture(t.IsOn() ? "toggle_on.png" : "toggle_off.png")) {
      Color c = t.color;
      if (!t.interactable) c.a *= 0.5f;
      int tw = 0, th = 0;
      SDL_QueryTexture(ui, nullptr, nullptr, &tw, &th);
      // The switch keeps its shape inside whatever rect it is given.
      float k = std::min(d.w / static_cast<float>(std::max(tw, 1)), d.h / static_cast<float>(std::max(th, 1)));
      float w = static_cast<float>(tw) * k, h = static_cast<float>(th) * k;
      Picture(ui, {d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h}, c, nullptr, false);
      return;
    }
    // A switch: a pill that is green when on, with the knob on the side of its state.
    float h = std::min(d.h, d.w * 0.55f);
    float w = std::min(d.w, h * 1.9f);
    SDL_FRect pill{d.x + (d.w - w) / 2, d.y + (d.h - h) / 2, w, h};
    float a = t.color.a * (t.interactable ? 1.0f : 0.5f);
    Color track = t.IsOn() ? kAccent : kTrack;
    track.a *= a;
    RoundedRect(pill, h / 2, track);
    float kr = h * 0.4f;
    float kx = t.IsOn() ? pill.x + pill.w - h / 2 : pill.x + h / 2;
    Circle({kx, pill.y + h / 2}, kr, Color{1, 1, 1, a});
  }

  void DrawSlider(engine::Slider& s, const SDL_FRect& d) {
    float span = s.maxValue - s.minValue;
    // An empty range gives 0 instead of a division by zero. A reversed range works too, since both
    // signs flip: from 10 to 0, the value 7.5 gives 0.25.
    float t = span != 0 ? std::clamp((s.Value() - s.minValue) / span, 0.0f, 1.0f) : 0.0f;
    float a = s.color.a * (s.interactable ? 1.0f : 0.5f);
    if (SDL_Texture* tex = PictureTexture(s.sprite)) Picture(tex, d, s.color, &s, true);
    float th = std::max(6.0f, d.h * 0.28f);
    SDL_FRect track{d.x, d.y + (d.h - th) / 2, d.w, th};
    Color tc = kTrack, fc = kGold;
    tc.a *= a;
    fc.a *= a;
    RoundedRect(track, th / 2, tc);
    RoundedRect({track.x, track.y, track.w * t, th}, th / 2, fc);
    // The knob radius is at least the full track height, so the knob stands out on a thin slider.
    // At height 50 the track is 14 high and the radius 21.
    float kr = std::max(th, d.h * 0.42f);
    SDL_FPoint knob{d.x + d.w * t, d.y + d.h / 2};
    Circle({knob.x, knob.y + kr * 0.12f}, kr, Color{0, 0, 0, 0.25f * a});
    Circle(knob, kr, Color{1, 1, 1, a});
    Circle(knob, kr * 0.55f, Color{fc.r, fc.g, fc.b, a});
  }

  void FieldBox(engine::Image& img, const SDL_FRect& d) {
    if (SDL_Texture* t = PictureTexture(img.sprite)) {
      Picture(t, d, img.color, &img, true);
      return;
    }
    float radius = std::min(d.w, d.h) * 0.22f;
    Color border = kFieldBorder, fill = Mul(kFieldFill, img.color);
    border.a *= img.color.a;
    // The border is the full shape with a smaller fill drawn over it. The inset is at least one
    // pixel, so the border does not vanish in a small window.
    RoundedRect(d, radius, border);
    RoundedRect(Inset(d, std::max(1.0f, 3 * view.scale)), radius, fill);
  }

  void DrawInputField(engine::InputField& f, const SDL_FRect& d) {
    // A field laid invisibly over boxes of its own (the code's digits) takes the typing;
    // the boxes show what was typed, so it draws nothing at all.
    if (f.color.a <= 0) return;
    FieldBox(f, d);
    float pad = 24 * view.scale;
    SDL_FRect box{d.x + pad, d.y, d.w - 2 * pad, d.h};
    float fontSize = std::clamp(f.PixelSize().y * 0.42f, 18.0f, 64.0f);
    std::string shown = f.DisplayText();
    bool placeholder = shown.empty();
    SDL_Rect clip = ClipFor(box);
    PushClip(clip);
    float caretX = box.x;
    if (!placeholder) {
      DrawText(shown, fontSize, false, false, engine::TextAlign::Left, kInk, box, nullptr, false, &caretX);
    } else if (!f.focused) {
      DrawText(f.placeholder, fontSize, false, false, engine::TextAlign::Left, kPlaceholder, box, nullptr, false);
    }
    if (f.focused && std::fmod(seconds, 1.0) < 0.55) {
      float ch = fontSize * view.scale * 1.1f;
      FillRect({caretX + 1, d.y + (d.h - ch) / 2, std::max(1.0f, 3 * view.scale), ch}, kAccentDark);
    }
    PopClip();
  }

  void Arrow(const SDL_FRect& d, bool up, const Color& c) {
    float s = std::min(d.h * 0.22f, 26 * view.scale);
    float cx = d.x + d.w - d.h * 0.45f, cy = d.y + d.h / 2;
    float dir = up ? -1.0f : 1.0f;
    std::vector<SDL_FPoint> pts{{cx - s, cy - dir * s / 2}, {cx + s, cy - dir * s / 2}, {cx, cy + dir * s / 2}};
    SDL_Color col = ToSdl(c);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> v;
    for (auto& p : pts) v.push_back({p, col, {0, 0}});
    Geometry(nullptr, v.data(), 3);
  }

  void DrawDropdown(engine::Dropdown& dd, const SDL_FRect& d) {
    FieldBox(dd, d);
    float pad = 24 * view.scale;
    SDL_FRect box{d.x + pad, d.y, d.w - 2 * pad - d.h * 0.6f, d.h};
    float fontSize = std::clamp(dd.PixelSize().y * 0.42f, 18.0f, 64.0f);
    PushClip(ClipFor(box));
    DrawText(dd.Caption(), fontSize, false, false, engine::TextAlign::Left, kInk, box, nullptr, false);
    PopClip();
    Arrow(d, dd.expanded, Color{kInk.r, kInk.g, kInk.b, dd.interactable ? 1.0f : 0.4f});
    // Only noted here: drawn now, the list would be covered by nodes that come later in the walk
    // and cut by the clip of a scroll view around it.
    if (dd.expanded) openLists.push_back(&dd);
  }

  void DrawOpenList(engine::Dropdown& dd) {
    // Without a router the list opens two rows above the chosen one, as far as
    // ClampDropdownFirstRow allows.
    int first = input ? input->DropdownFirstRow(dd) : ClampDropdownFirstRow(dd, dd.Value() - 2);
    DropdownList list = LayoutDropdownList(dd, first);
    if (list.visibleRows <= 0) return;
    SDL_FRect frame = ToScreen(list.frame);
    float radius = 14 * view.scale;
    RoundedRect({frame.x + 4 * view.scale, frame.y + 8 * view.scale, frame.w, frame.h}, radius, Color{0, 0, 0, 0.3f});
    RoundedRect(frame, radius, kFieldBorder);
    SDL_FRect inner = Inset(frame, std::max(1.0f, 2 * view.scale));
    RoundedRect(inner, radius, kFieldFill);
    PushClip(ClipFor(inner));
    float fontSize = std::clamp(list.rowHeight * 0.42f, 18.0f, 64.0f);
    for (int i = list.firstRow; i < list.firstRow + list.visibleRows; ++i) {
      SDL_FRect row = ToScreen(list.Row(i));
      if (i == dd.Value()) FillRect(row, kRowHighlight);
      // A thin line on top of each row except the first, where it would run along the frame.
      if (i > list.firstRow) FillRect({row.x, row.y, row.w, std::max(1.0f, view.scale)}, Color{0, 0, 0, 0.08f});
      float pad = 24 * view.scale;
      DrawText(dd.options[static_cast<std::size_t>(i)], fontSize, i == dd.Value(), false, engine::TextAlign::Left, kInk,
               {row.x + pad, row.y, row.w - 2 * pad, row.h}, nullptr, false);
    }
    PopClip();
  }

  // ---- clipping -------------------------------------------------------------------

  SDL_Rect ClipFor(const SDL_FRect& d) const {
    int x0 = static_cast<int>(std::floor(d.x)), y0 = static_cast<int>(std::floor(d.y));
    int x1 = static_cast<int>(std::ceil(d.x + d.w)), y1 = static_cast<int>(std::ceil(d.y + d.h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
  void PushClip(SDL_Rect c) {
    if (!clips.empty()) {
      SDL_Rect out;
      if (!SDL_IntersectRect(&clips.back(), &c, &out)) out = {0, 0, 0, 0};
      c = out;
    }
    clips.push_back(c);
    // An empty clip rect would mean "no clipping" to SDL; clip to one pixel off-screen.
    SDL_Rect apply = c.w > 0 && c.h > 0 ? c : SDL_Rect{-2, -2, 1, 1};
    SetClip(&apply);
  }
  void PopClip() {
    clips.pop_back();
    if (clips.empty()) SetClip(nullptr);
    else SetClip(&clips.back());
  }

  // ---- the tree -------------------------------------------------------------------

  void Walk(Node& n, const Xf& parent) {
    if (!n.ActiveSelf() || n.IsDestroyed()) return;
    Xf xf;
    xf.pos = {parent.pos.x + n.localPosition.x * parent.scale.x, parent.pos.y + n.localPosition.y * parent.scale.y};
    xf.scale = {parent.scale.x * n.localScale.x, parent.scale.y * n.localScale.y};
    xf.ppu = n.pixelsPerUnit > 0 ? n.pixelsPerUnit : parent.ppu;
    Vec2 centre = xf.pos * xf.ppu;
    Vec2 size{n.size.x * xf.scale.x * xf.ppu, n.size.y * xf.scale.y * xf.ppu};
    SDL_FRect d = ToScreen(CanvasRect::FromCentre(centre, size));
    drawing = &n;

    bool clip = false;
    if (auto* text = dynamic_cast<engine::Text*>(&n)) {
      float scale = std::fabs(xf.scale.y);
      DrawText(text->text, text->fontSize * scale, text->bold, text->rich, text->align, text->color, d, &text->shadow);
    } else if (auto* img = dynamic_cast<engine::Image*>(&n)) {
      if (auto* b = dynamic_cast<engine::Button*>(img)) DrawButton(*b, d);
      else if (auto* t = dynamic_cast<engine::Toggle*>(img)) DrawToggle(*t, d);
      else if (auto* s = dynamic_cast<engine::Slider*>(img)) DrawSlider(*s, d);
      else if (auto* f = dynamic_cast<engine::InputField*>(img)) DrawInputField(*f, d);
      else if (auto* dd = dynamic_cast<engine::Dropdown*>(img)) DrawDropdown(*dd, d);
      else if (auto* sv = dynamic_cast<engine::ScrollView*>(img)) {
        // A list draws a backdrop only when it was given one.
        if (sv->sprite || !(sv->color == Color::White())) DrawImage(*sv, d);
        clip = true;
      } else {
        DrawImage(*img, d);
      }
    }
    if (n.ChildCount() == 0) return;
    if (clip) PushClip(ClipFor(d));
    // Children are walked by index: drawing changes nothing in the tree, but the copy of
    // the shared pointer keeps a child alive should game code run from a draw call.
    for (std::size_t i = 0; i < n.ChildCount(); ++i) Walk(*n.Children()[i], xf);
    if (clip) PopClip();
  }
};

Renderer::Renderer(SDL_Renderer* target) : impl_(std::make_unique<Impl>()) {
  impl_->r = target;
  SDL_RendererInfo about{};
  if (SDL_GetRendererInfo(target, &about) == 0)
    impl_->keepSizedCopies = (about.flags & SDL_RENDERER_SOFTWARE) && (about.flags & SDL_RENDERER_TARGETTEXTURE);
  impl_->ttfStarted = TTF_Init() == 0;
  if (!impl_->ttfStarted) engine::log::Warning(std::string("renderer: SDL_ttf: ") + TTF_GetError());
}

Renderer::~Renderer() = default;

bool Renderer::HasFonts() const { return impl_->Font(24, false) != nullptr; }
std::size_t Renderer::CachedPictures() const { return impl_->pictures.size() + impl_->pixelPictures.size(); }
std::size_t Renderer::CachedTexts() const { return impl_->texts.size(); }
void Renderer::SetTextProbe(std::function<void(const DrawnText&)> probe) { impl_->probe = std::move(probe); }

void Renderer::DrawFrame(const std::vector<Node*>& roots, const InputRouter* input, double seconds) {
  Impl& m = *impl_;
  ++m.frame;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(m.r, &w, &h) != 0 || w <= 0 || h <= 0) return;
  m.view = view_ = CanvasView::Fit(w, h);
  m.MatchPicturesToView();
  m.input = input;
  m.seconds = seconds;
  m.openLists.clear();
  m.clips.clear();
  // Texts read back for a probe need the pixels drawn as they go.
  m.recording = m.keepSizedCopies && !m.probe;
  m.SetClip(nullptr);
  SDL_Color lb = ToSdl(kLetterbox);
  lb.a = 255;
  m.Clear(lb);
  const float cw = view_.canvasWidth / 2, ch = view_.canvasHeight / 2;
  SDL_FRect canvas = m.ToScreen({-cw, -ch, cw, ch});
  m.FillRect(canvas, kCanvasBack);
  // Nothing is drawn outside the canvas: the letterbox bars stay clean.
  m.PushClip(m.ClipFor(canvas));
  for (Node* root : roots)
    if (root) m.Walk(*root, Xf{});
  // Open lists float above everything, as the phone's pop-up lists do.
  for (engine::Dropdown* dd : m.openLists) {
    m.drawing = dd;
    m.DrawOpenList(*dd);
  }
  m.PopClip();
  if (m.recording) {
    m.recording = false;
    m.Present(w, h);
  }
  m.EvictTexts();
}

}  // namespace app
