// Stand-ins for front-end pieces that are still being written; each is replaced by the
// real definition when it lands (these are weak, so the real one wins at link time).
#include <iostream>

#include "app/App.h"

namespace app {
__attribute__((weak)) int RunDesktop(const Options& options) {
  std::cerr << "no desktop front end in this build: running headless\n";
  return RunHeadless(options);
}
__attribute__((weak)) int RunScreenshot(const Options&) {
  std::cerr << "tarquell: screenshots are not available in this build\n";
  return 1;
}
}  // namespace app

namespace gameplay {
__attribute__((weak)) int RunSimulation(int, char**) {
  std::cerr << "tarquell: simulate is not available in this build\n";
  return 1;
}
}  // namespace gameplay
