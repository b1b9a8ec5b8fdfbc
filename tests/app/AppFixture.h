#pragma once
// A scene of the front-end tests: an engine on a manual clock whose active scene holds one
// canvas (1080x1920 reference pixels) that each test fills.
#include <memory>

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
