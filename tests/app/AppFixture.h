#pragma once
// A scene of the front-end tests: an engine on a manual clock whose active scene holds one
// canvas (1080x1920 reference pixels) that each test fills.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/Renderer.h"
#include "app/RendererLayout.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"

struct CanvasScene {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  engine::Engine eng{time};
  engine::Node* canvas = nullptr;

  CanvasScene() {
    eng.Scenes().Register("FrontEndTest", nullptr);
    eng.Scenes().LoadScene("FrontEndTest");
    eng.Step();
    canvas = AddCanvas("Canvas", 0);
  }
  engine::Node* AddCanvas(const char* name, int sortingOrder) {
    engine::Node* c = eng.Scenes().ActiveRoot()->AddChild<engine::Node>(name);
    c->pixelsPerUnit = 1;
    c->size = {1080, 1920};
    c->sortingOrder = sortingOrder;
    return c;
  }
  void Frame() {
    time->Advance(1.0 / 60);
    eng.Step();
  }
};

template <typename T>
T* Place(engine::Node& parent, const char* name, engine::Vec2 pos, engine::Vec2 size) {
  T* n = parent.AddChild<T>(name);
  n->localPosition = pos;
  n->size = size;
  return n;
}

// The renderer drawing into a surface in memory (SDL's software renderer), read back by pixel.
struct Rgb {
  int r, g, b;
};

class OffscreenFrame {
 public:
  OffscreenFrame(int w, int h) : w_(w), h_(h) {
    surf_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surf_);
    renderer_ = std::make_unique<app::Renderer>(sdl_);
  }
  ~OffscreenFrame() {
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surf_);
  }
  OffscreenFrame(const OffscreenFrame&) = delete;
  OffscreenFrame& operator=(const OffscreenFrame&) = delete;

  void Draw(CanvasScene& s) {
    auto roots = s.eng.RenderRoots();
    app::ApplyLayouts(roots);
    renderer_->DrawFrame(roots, nullptr, 0);
    SDL_RenderFlush(sdl_);
  }
  // The pixel at (x, y), clamped to the frame.
  Rgb At(int x, int y) const {
    x = std::clamp(x, 0, w_ - 1);
    y = std::clamp(y, 0, h_ - 1);
    Uint32 p = static_cast<Uint32*>(surf_->pixels)[y * (surf_->pitch / 4) + x];
    Uint8 r, g, b;
    SDL_GetRGB(p, surf_->format, &r, &g, &b);
    return {r, g, b};
  }
  // The pixel where a canvas point lands.
  Rgb AtCanvas(engine::Vec2 p) const {
    const app::CanvasView& v = renderer_->View();
    return At(static_cast<int>(v.ScreenX(p.x)), static_cast<int>(v.ScreenY(p.y)));
  }
  const app::CanvasView& View() const { return renderer_->View(); }
  app::Renderer& R() { return *renderer_; }
  void Save(const std::string& file) const { IMG_SavePNG(surf_, file.c_str()); }

 private:
  int w_, h_;
  SDL_Surface* surf_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<app::Renderer> renderer_;
};
