#pragma once
// Draws the scene tree with SDL2 into any SDL_Renderer: the window's, or a software
// renderer on a surface for screenshots and benchmarks, so both show the same frame.
// Pictures are cached by path, laid-out texts by their content, size and colour.
#include <cstddef>
#include <memory>
#include <vector>

#include "app/RendererLayout.h"

struct SDL_Renderer;

namespace engine {
class Node;
}

namespace app {

class InputRouter;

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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  CanvasView view_;
};

}  // namespace app
