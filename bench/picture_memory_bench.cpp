// Peak memory and main-thread time while remote pictures far larger than the game shows
// arrive: a server answers every picture address with a 4096x4096 PNG (a few dozen KB on
// the wire, 64 MiB of pixels once decoded). The client asks for `count` different
// addresses through the picture cache and keeps every picture it is given, as widgets
// would. The server runs in a child process, so only the client's memory is measured.
// Reported:
//   peak_growth_mb   growth of the process's peak resident size over the fetches
//   limit_mb         the headless memory target the growth is held against (20 MB)
//   longest_frame_ms main-thread processor time of the longest frame in the run
//   pictures_shown   pictures handed to callers (a refused picture shows the default)
//   kept_mb          pixels of the pictures handed out, which the caller keeps alive
//   overhead_mb      peak_growth_mb minus kept_mb: what the fetching itself cost at peak
// Not a timed test: run it by hand,
// `build/release/bench/picture_memory_bench [count [side]]` (side 4096 by default; 1024
// shows pictures at the cap, which are decoded and kept).
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/RecordingServer.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/http/ImageCodec.h"
#include "shell/DebugMessage.h"
#include "shell/RemotePicture.h"

namespace {

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The big picture is encoded in a child process, so that its 64 MiB of pixels never
// count towards this process's peak.
std::string HugePng(const std::string& folder, int side) {
  const std::string path = folder + "/huge.png";
  const pid_t child = ::fork();
  if (child == 0) {
    engine::Picture p;
    p.width = side;
    p.height = side;
    p.rgba.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4u, 0x7f);
    const auto png = engine::EncodePng(p);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    ::_exit(png.empty() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Serves `png` for every address from a child process until `stop` closes; returns the
// port (0 on failure).
int ServeFromChild(const std::string& png, int& stop, pid_t& child) {
  int portPipe[2];
  int stopPipe[2];
  if (::pipe(portPipe) || ::pipe(stopPipe)) return 0;
  child = ::fork();
  if (child == 0) {
    ::close(portPipe[0]);
    ::close(stopPipe[1]);
    tests::RecordingServer server;
    tests::ScriptedReply reply;
    reply.body = png;
    reply.contentType = "image/png";
    server.SetDefaultReply(reply);
    const int port = server.Port();
    if (::write(portPipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
    char byte;
    while (::read(stopPipe[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(portPipe[1]);
  ::close(stopPipe[0]);
  stop = stopPipe[1];
  int port = 0;
  if (::read(portPipe[0], &port, sizeof port) != sizeof port) port = 0;
  ::close(portPipe[0]);
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int side = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 4096) : 4096;
  char pattern[] = "/tmp/tq_picture_bench_XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string png = HugePng(folder, side);
  if (png.empty()) {
    std::fprintf(stderr, "could not make the test picture\n");
    return 1;
  }

  DebugMessage::SetEnabled(false);
  engine::DataFolder::Set(folder + "/data");
  auto time = std::make_shared<engine::ManualTimeSource>();
  double longestFrame = 0;
  int shown = 0;
  double growth = 0;
  double keptMb = 0;
  int stop = -1;
  pid_t server = 0;
  const int port = ServeFromChild(png, stop, server);
  if (port == 0) {
    std::fprintf(stderr, "could not start the picture server\n");
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  {
    engine::Engine eng(time);
    RemotePicture::Get();
    eng.Step();

    const double before = PeakResidentMb();
    std::vector<engine::Sprite> kept;
    for (int i = 0; i < count; ++i) {
      RemotePicture::SetTexture(base + "uploads/p" + std::to_string(i) + ".png",
                                [&](engine::Sprite s) {
                                  if (s) ++shown;
                                  kept.push_back(std::move(s));
                                });
    }
    // Frames at 60 a second until every picture has been handled (or a minute passed).
    for (int frame = 0; frame < 60 * 60; ++frame) {
      const double start = ThreadSeconds();
      time->Advance(1.0 / 60);
      eng.Step();
      longestFrame = std::max(longestFrame, ThreadSeconds() - start);
      if (RemotePicture::PendingDownloads() == 0 && frame > 2) break;
      ::usleep(2000);
    }
    growth = PeakResidentMb() - before;
    for (const auto& k : kept)
      if (k) keptMb += static_cast<double>(k->rgba.size()) / (1024.0 * 1024.0);
  }
  ::close(stop);
  ::waitpid(server, nullptr, 0);
  std::printf("picture_side %d\npictures_requested %d\npictures_shown %d\npicture_bytes %zu\n"
              "peak_growth_mb %.1f\nkept_mb %.1f\noverhead_mb %.1f\nlimit_mb 20\ngrowth_over_limit %.2f\n"
              "longest_frame_ms %.2f\n",
              side, count, shown, png.size(), growth, keptMb, growth - keptMb, growth / 20.0,
              longestFrame * 1000.0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
