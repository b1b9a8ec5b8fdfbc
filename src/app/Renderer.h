#pragma once
// Draws the scene tree with SDL2 into any SDL_Renderer: the window's, or a software
// renderer on a surface for screenshots and benchmarks, so both show the same frame.
// Pictures are cached by path, laid-out texts by their content, size and colour.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/RendererLayout.h"

struct SDL_Renderer;

namespace engine {
class Node;
}

namespace app {

class InputRouter;

// One text as it was drawn, for checks of readability: where its laid-out block landed,
// the rect it was laid out in, and the output pixels under the visible part of the block
// just before and just after the text itself was drawn (its shadow counts as background).
struct DrawnText {
  const engine::Node* node = nullptr;  // the text widget, or the field or list that shows it
  std::string text;
  int pixelSize = 0;            // the font's size in output pixels
  float x = 0, y = 0, w = 0, h = 0;              // the block, output pixels
  float boxX = 0, boxY = 0, boxW = 0, boxH = 0;  // the rect it was laid out for
  int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // the drawn part (block within the clip)
  std::uint32_t rgba = 0;       // the text's colour, alpha included
  std::vector<std::uint32_t> before, after;  // ARGB, clipW x clipH, row by row
};

class Renderer {
 public:
  // The SDL renderer is not owned and must outlive this object (textures die with it).
  explicit Renderer(SDL_Renderer* target);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the output and draws the roots in order onto the letterboxed canvas. Call
  // ApplyLayouts first. `input` (may be null) tells which rows of an open drop-down
  // list are scrolled into view; `seconds` drives the caret's blink.
  void DrawFrame(const std::vector<engine::Node*>& roots, const InputRouter* input, double seconds);

  // The view of the last frame (output size and letterbox).
  const CanvasView& View() const { return view_; }
  bool HasFonts() const;
  std::size_t CachedPictures() const;
  std::size_t CachedTexts() const;
  // Called for every text drawn from now on (null: none). Reading pixels back is slow:
  // for tests and tools only.
  void SetTextProbe(std::function<void(const DrawnText&)> probe);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  CanvasView view_;
};

}  // namespace app
