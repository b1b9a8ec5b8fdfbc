#pragma once
#include <memory>

#include "engine/Engine.h"

// An engine on a manual clock. Frame() advances the clock and steps once.
struct ManualEngine {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  engine::Engine eng{time};

  ManualEngine() {
    eng.Scenes().Register("Test", nullptr);
    eng.Scenes().LoadScene("Test");
    eng.Step();
  }

  void Frame(double seconds = 1.0 / 60) {
    time->Advance(seconds);
    eng.Step();
  }
  void Run(double seconds, double frame = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += frame) Frame(frame);
  }
  engine::Node& Root() { return *eng.Scenes().ActiveRoot(); }
};
