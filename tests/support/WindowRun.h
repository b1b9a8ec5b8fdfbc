#pragma once
// The desktop program in a real window on a virtual X display, played by a script of
// input (clicks by screen pixel, waits, screenshots) against a stand-in backend, and the
// pictures it takes read back.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/RendererLayout.h"
#include "engine/Node.h"

namespace windowrun {

inline bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// The screen pixel of a canvas point (1080x1920, centred) in a window of this size.
inline std::string At(engine::Vec2 canvas, int width = 540, int height = 960) {
  app::CanvasView v = app::CanvasView::Fit(width, height);
  return std::to_string(static_cast<int>(v.ScreenX(canvas.x))) + " " +
         std::to_string(static_cast<int>(v.ScreenY(canvas.y)));
}

// Runs the program on `dataDir` with the script; returns its exit code. Its output goes to
// out.txt beside the script.
inline int RunWindow(const std::string& backendUrl, const std::string& dataDir, const std::string& scriptDir,
                     const std::string& script, const std::string& window = "540x960") {
  const std::string file = scriptDir + "/script";
  std::ofstream(file) << script;
  const std::string command = "timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_AUDIODRIVER=dummy "
                              "ASAN_OPTIONS=detect_leaks=0 TARQUELL_SYNTHETIC_INPUT='" +
                              file + "' '" TARQUELL_BINARY "' --data-dir '" + dataDir + "' --backend '" + backendUrl +
                              "' --window " + window + " > '" + scriptDir + "/out.txt' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels;  // RGBA
};
inline Shot Load(const std::string& file) {
  Shot s;
  SDL_Surface* png = IMG_Load(file.c_str());
  if (!png) return s;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(png);
  if (!rgba) return s;
  s.w = rgba->w;
  s.h = rgba->h;
  auto* p = static_cast<std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) s.pixels.insert(s.pixels.end(), p + y * rgba->pitch, p + y * rgba->pitch + rgba->w * 4);
  SDL_FreeSurface(rgba);
  return s;
}
// Share of pixels that differ between two pictures of one size (1 when the sizes differ).
inline double Difference(const Shot& a, const Shot& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4)
    if (std::abs(a.pixels[i] - b.pixels[i]) + std::abs(a.pixels[i + 1] - b.pixels[i + 1]) +
            std::abs(a.pixels[i + 2] - b.pixels[i + 2]) > 30)
      ++differ;
  return static_cast<double>(differ) / static_cast<double>(a.pixels.size() / 4);
}

// Copies a picture into TARQUELL_DOCS_DIR when it is set; false only when a copy failed.
inline bool CopyToDocs(const std::string& from, const char* name) {
  const char* docs = std::getenv("TARQUELL_DOCS_DIR");
  if (!docs || !*docs) return true;
  std::error_code ec;
  std::filesystem::copy_file(from, std::string(docs) + "/" + name, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace windowrun
