#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "app/App.h"
#include "app/Drive.h"
#include "engine/Engine.h"
#include "engine/Time.h"

namespace app {

int RunHeadless(const Options& options) {
  if (options.drive) {
    // Drive mode runs on virtual time: commands say how far it moves.
    VirtualRun run = BootVirtual(options);
    if (!run.engine) return 1;
    return RunDriveLoop(*run.engine, *run.time, std::cin, std::cout);
  }
  // Plain headless: real time at 60 frames a second until something asks to quit.
  engine::Engine eng(std::make_shared<engine::SystemTimeSource>());
  std::string error;
  if (!Boot(eng, options, &error)) {
    std::cerr << "tarquell: " << error << '\n';
    return 1;
  }
  auto next = std::chrono::steady_clock::now();
  while (!eng.QuitRequested()) {
    eng.Step();
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  return 0;
}

}  // namespace app
