// Peak memory and main-thread time while remote pictures far larger than the game shows
// arrive: a server answers every picture address with a 4096x4096 PNG (a few dozen KB on
// the wire, 64 MiB of pixels once decoded). The client asks for `count` different
// addresses through the picture cache and keeps every picture it is given, as widgets
// would. Reported:
//   peak_growth_mb   growth of the process's peak resident size over the fetches
//   limit_mb         the headless memory target the growth is held against (20 MB)
//   longest_frame_ms main-thread processor time of the longest frame in the run
//   pictures_shown   pictures handed to callers (a refused picture shows the default)
// Not a timed test: run it by hand, `build/release/bench/picture_memory_bench [count]`.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
std::string HugePng(const std::string& folder) {
  const std::string path = folder + "/huge.png";
  const pid_t child = ::fork();
  if (child == 0) {
    engine::Picture p;
    p.width = 4096;
    p.height = 4096;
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

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  char pattern[] = "/tmp/tq_picture_bench_XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string png = HugePng(folder);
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
  {
    tests::RecordingServer server;
    tests::ScriptedReply reply;
    reply.body = png;
    reply.contentType = "image/png";
    server.SetDefaultReply(reply);
    engine::Engine eng(time);
    RemotePicture::Get();
    eng.Step();

    const double before = PeakResidentMb();
    std::vector<engine::Sprite> kept;
    for (int i = 0; i < count; ++i) {
      RemotePicture::SetTexture(server.BaseUrl() + "uploads/p" + std::to_string(i) + ".png",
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
  }
  std::printf("pictures_requested %d\npictures_shown %d\npicture_bytes %zu\npeak_growth_mb %.1f\n"
              "limit_mb 20\ngrowth_over_limit %.2f\nlongest_frame_ms %.2f\n",
              count, shown, png.size(), growth, growth / 20.0, longestFrame * 1000.0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
