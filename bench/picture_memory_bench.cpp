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
//
// `picture_memory_bench shop [--peer]` shows the shop's 15 item pictures (540x960 each)
// at their shown size and holds the growth against 2 MB; with `--peer`, also decoded at
// the size they were sent, for the ratio. Exits 1 over the limit.
//
// `picture_memory_bench bombs` instead fetches, each in a process of its own so that
// every figure is the peak of one picture, files whose compressed stream inflates far
// past what their header needs (a 64x64 PNG of 1.9 MB inflating to 1.9 GiB, an 8 MB one
// to 7.5 GiB that fails at its end, a text chunk inflating to 1 GiB), a picture at the
// cap as PNG and as JPEG, and shows each twice; the growth of each is held against 32 MB.
// With `--peer` each file of at most 2 GiB inflated is also decoded, in a process of its
// own, by stb_image (the decoder the client used before), for the ratio.
#include <malloc.h>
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

#include <turbojpeg.h>

// The decoder the client used before, as the peer of `bombs --peer`: it inflates the
// whole stream before it looks at the rows.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "../tests/support/PictureBombs.h"
#include "../tests/support/RecordingServer.h"
#include "configuration/DebugMessage.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "engine/http/ImageCodec.h"
#include "pictures/RemotePicture.h"
#include "shell/AppContext.h"

namespace {

double PeakResidentMb() {
  // VmHWM, which ResetPeak can lower, unlike ru_maxrss (a forked child starts with its
  // parent's peak).
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // in kB
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Lowers the peak to the present size, so that a measurement counts only what follows.
// Free heap memory goes back first: pages already resident would otherwise be reused
// unseen.
void ResetPeak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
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

struct Run {
  int shown = 0;
  int requests = 0;  // downloads and disk reads the cache started
  double growth = 0;
  double keptMb = 0;
  double longestFrame = 0;
};

// Serves `body` for every address and asks for each of `addresses` through the cache,
// `rounds` times over, as a list shown again would.
Run Fetch(const std::string& folder, const std::string& body, int addresses, int rounds) {
  Run run;
  DebugMessage::SetEnabled(false);
  engine::DataFolder::Set(folder + "/data");
  auto time = std::make_shared<engine::ManualTimeSource>();
  int stop = -1;
  pid_t server = 0;
  const int port = ServeFromChild(body, stop, server);
  if (port == 0) {
    std::fprintf(stderr, "could not start the picture server\n");
    std::exit(1);
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  {
    std::unique_ptr<AppContext> app;  // goes after the engine
    engine::Engine eng(time);
    app = std::make_unique<AppContext>(eng);
    auto& pictures = RemotePicture::For(*app);
    eng.Step();

    ResetPeak();
    const double before = PeakResidentMb();
    std::vector<engine::Sprite> kept;
    for (int round = 0; round < rounds; ++round) {
      for (int i = 0; i < addresses; ++i) {
        pictures.SetTexture(base + "uploads/p" + std::to_string(i) + ".png", [&](engine::Sprite s) {
          if (s) ++run.shown;
          kept.push_back(std::move(s));
        });
      }
      run.requests += static_cast<int>(pictures.PendingDownloads());
      // Frames at 60 a second until every picture has been handled (or a minute passed).
      for (int frame = 0; frame < 60 * 60; ++frame) {
        const double start = ThreadSeconds();
        time->Advance(1.0 / 60);
        eng.Step();
        run.longestFrame = std::max(run.longestFrame, ThreadSeconds() - start);
        if (pictures.PendingDownloads() == 0 && frame > 2) break;
        ::usleep(2000);
      }
    }
    run.growth = PeakResidentMb() - before;
    for (const auto& k : kept)
      if (k) run.keptMb += static_cast<double>(k->rgba.size()) / (1024.0 * 1024.0);
  }
  ::close(stop);
  ::waitpid(server, nullptr, 0);
  return run;
}

// The shop: 15 item pictures, each a 540x960 PNG as the stand-in serves a theme, shown in
// the shop's 170x170 item pictures on a 540x960 window (half the reference canvas). Each
// way runs in a process of its own, so each growth is its own peak: the pictures decoded
// at the size they are shown at, or (`full`, the peer) at the size they were sent.
double ShopGrowth(const std::string& folder, const std::string& png, bool full, double* keptMb) {
  int pipeEnds[2];
  if (::pipe(pipeEnds)) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    DebugMessage::SetEnabled(false);
    engine::DataFolder::Set(folder + (full ? "/shop_full" : "/shop_shown"));
    engine::RaisePictureScale(0.5f);
    auto time = std::make_shared<engine::ManualTimeSource>();
    int stop = -1;
    pid_t server = 0;
    const int port = ServeFromChild(png, stop, server);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    double figures[2] = {-1, 0};
    {
      std::unique_ptr<AppContext> app;  // goes after the engine
      engine::Engine eng(time);
      app = std::make_unique<AppContext>(eng);
      eng.Scenes().Register("Shop", nullptr);
      eng.Scenes().LoadScene("Shop");
      eng.Step();
      engine::Node* canvas = eng.Scenes().ActiveRoot()->AddChild<engine::Node>("Canvas");
      canvas->pixelsPerUnit = 1;
      canvas->size = {1080, 1920};
      auto& pictures = RemotePicture::For(*app);
      eng.Step();
      std::vector<engine::Image*> items;
      for (int i = 0; i < 15; ++i) {
        auto* image = canvas->AddChild<engine::Image>("ItemImage");
        image->size = {170, 170};
        items.push_back(image);
      }
      // One picture first, dropped: the network stack's own start (libcurl, TLS) is paid
      // once by whatever is fetched first, and is not the pictures' cost.
      {
        auto* first = canvas->AddChild<engine::Image>("First");
        first->size = {170, 170};
        pictures.SetSprite(first, base + "uploads/first.png");
        for (int frame = 0; frame < 60 * 60; ++frame) {
          time->Advance(1.0 / 60);
          eng.Step();
          if (pictures.PendingDownloads() == 0 && frame > 2) break;
          ::usleep(2000);
        }
        first->sprite = nullptr;
      }
      ResetPeak();
      const double before = PeakResidentMb();
      for (int i = 0; i < 15; ++i) {
        const std::string url = base + "uploads/item" + std::to_string(i) + ".png";
        if (full)
          pictures.SetTexture(url, [image = items[static_cast<std::size_t>(i)]](engine::Sprite s) { image->sprite = s; });
        else
          pictures.SetSprite(items[static_cast<std::size_t>(i)], url);
      }
      for (int frame = 0; frame < 60 * 60; ++frame) {
        time->Advance(1.0 / 60);
        eng.Step();
        if (pictures.PendingDownloads() == 0 && frame > 2) break;
        ::usleep(2000);
      }
      figures[0] = PeakResidentMb() - before;
      for (auto* image : items)
        if (image->sprite) figures[1] += static_cast<double>(image->sprite->rgba.size()) / (1024.0 * 1024.0);
    }
    ::close(stop);
    ::waitpid(server, nullptr, 0);
    if (::write(pipeEnds[1], figures, sizeof figures) != sizeof figures) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  double figures[2] = {-1, 0};
  if (::read(pipeEnds[0], figures, sizeof figures) != sizeof figures) figures[0] = -1;
  ::close(pipeEnds[0]);
  ::waitpid(child, nullptr, 0);
  *keptMb = figures[1];
  return figures[0];
}

int Shop(const std::string& folder, bool peer) {
  std::ifstream in(engine::AssetRoot() + "/pictures/shop/themes/forest.png", std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (png.empty()) {
    std::fprintf(stderr, "no shop picture in the assets\n");
    return 1;
  }
  constexpr double kLimitMb = 2.0;
  double kept = 0;
  const double shown = ShopGrowth(folder, png, false, &kept);
  std::printf("shop pictures 15 (540x960 PNG, shown in 170x170 at half scale)\n"
              "peak_growth_mb %.2f\nkept_mb %.2f\nlimit_mb %.1f\ngrowth_over_limit %.2f\n",
              shown, kept, kLimitMb, shown / kLimitMb);
  if (peer) {
    double fullKept = 0;
    const double full = ShopGrowth(folder, png, true, &fullKept);
    std::printf("peer_full_size_growth_mb %.2f\npeer_kept_mb %.2f\ngrowth_over_peer %.2f\n", full, fullKept,
                full > 0 ? shown / full : 0.0);
  }
  return shown >= 0 && shown <= kLimitMb ? 0 : 1;
}

std::string JpegAtTheCap() {
  const int side = 1024;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(side) * side * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::string jpeg;
  if (handle && tjCompress2(handle, rgb.data(), side, 0, side, TJPF_RGB, &out, &size, TJSAMP_444, 95,
                            TJFLAG_PROGRESSIVE) == 0) {
    jpeg.assign(reinterpret_cast<const char*>(out), size);
  }
  tjFree(out);
  if (handle) tjDestroy(handle);
  return jpeg;
}

// A 64x64 PNG whose text chunk inflates to `inflated` bytes.
std::string TextChunkBomb(std::uint64_t inflated) {
  std::string png = picture_bombs::PngBomb(0);
  const std::string iend = png.substr(png.size() - 12);
  png.resize(png.size() - 12);
  // The header chunk ends at byte 33; the text goes before the pixel data.
  std::string text = std::string("Comment\0\0", 9) + "\x78\xda";
  const std::string piece = picture_bombs::DeflatedZeros(1u << 20);
  for (std::uint64_t i = 0; i < inflated / (1u << 20); ++i) text += piece;
  text += std::string("\x03\x00", 2);
  picture_bombs::PutBigEndian(text, static_cast<std::uint32_t>(((inflated % 65521u) << 16) | 1u));
  std::string chunk;
  picture_bombs::PutChunk(chunk, "zTXt", text);
  return png.substr(0, 33) + chunk + png.substr(33) + iend;
}

// Peak growth of a child process that decodes `bytes` with stb_image; negative when the
// child failed.
double PeerGrowth(const std::string& bytes) {
  int pipeEnds[2];
  if (::pipe(pipeEnds)) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ResetPeak();
    const double before = PeakResidentMb();
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &n, 4);
    stbi_image_free(pixels);
    const double growth = PeakResidentMb() - before;
    if (::write(pipeEnds[1], &growth, sizeof growth) != sizeof growth) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  double growth = -1;
  if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeEnds[0]);
  ::waitpid(child, nullptr, 0);
  return growth;
}

int Bombs(const std::string& folder, bool peer) {
  struct Bomb {
    const char* name;
    std::string bytes;
    bool peerToo = true;  // small enough for the peer to inflate on a shared machine
  };
  std::vector<Bomb> bombs;
  bombs.push_back({"png_64x64_inflating_1.9GiB", picture_bombs::PngBomb(1900ull << 20)});
  bombs.push_back({"png_64x64_inflating_7.5GiB_damaged_end", picture_bombs::PngBomb(7680ull << 20, 64, true), false});
  bombs.push_back({"png_text_chunk_inflating_1GiB", TextChunkBomb(1024ull << 20)});
  {
    engine::Picture atCap;
    atCap.width = 1024;
    atCap.height = 1024;
    atCap.rgba.assign(1024u * 1024u * 4u, 0);
    for (std::size_t i = 0; i < atCap.rgba.size(); ++i) atCap.rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 11);
    const auto png = engine::EncodePng(atCap);
    bombs.push_back({"png_1024x1024_at_the_cap", std::string(png.begin(), png.end())});
  }
  bombs.push_back({"jpeg_1024x1024_progressive_at_the_cap", JpegAtTheCap()});
  const double limitMb = 32.0;
  double worst = 0;
  std::printf("%-42s %10s %6s %5s %14s %8s %10s %14s\n", "picture", "file_bytes", "shown", "jobs", "peak_growth_mb",
              "kept_mb", "over_limit", "peer_growth_mb");
  for (const auto& bomb : bombs) {
    int pipeEnds[2];
    if (::pipe(pipeEnds)) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeEnds[0]);
      const Run run = Fetch(folder + "/" + bomb.name, bomb.bytes, 1, 2);
      if (::write(pipeEnds[1], &run, sizeof run) != sizeof run) ::_exit(1);
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Run run;
    const bool got = ::read(pipeEnds[0], &run, sizeof run) == sizeof run;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!got) {
      std::printf("%-42s the measuring process failed (status %d)\n", bomb.name, status);
      worst = 1e9;
      continue;
    }
    worst = std::max(worst, run.growth);
    const double peerGrowth = peer && bomb.peerToo ? PeerGrowth(bomb.bytes) : -1;
    std::printf("%-42s %10zu %6d %5d %14.1f %8.1f %10.2f", bomb.name, bomb.bytes.size(), run.shown, run.requests,
                run.growth, run.keptMb, run.growth / limitMb);
    if (peerGrowth >= 0) {
      // The peer decodes once; the cache shows the picture twice (download and copy).
      std::printf(" %14.1f\n", peerGrowth);
    } else {
      std::printf(" %14s\n", "-");
    }
  }
  std::printf("limit_mb %.0f\nworst_growth_mb %.1f\nworst_over_limit %.2f\n", limitMb, worst, worst / limitMb);
  return worst < limitMb ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/tq_picture_bench_XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  if (argc > 1 && std::string(argv[1]) == "shop") {
    const int result = Shop(folder, argc > 2 && std::string(argv[2]) == "--peer");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
  }
  if (argc > 1 && std::string(argv[1]) == "bombs") {
    const int result = Bombs(folder, argc > 2 && std::string(argv[2]) == "--peer");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
  }
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const int side = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 4096) : 4096;
  const std::string png = HugePng(folder, side);
  if (png.empty()) {
    std::fprintf(stderr, "could not make the test picture\n");
    return 1;
  }
  const Run run = Fetch(folder, png, count, 1);
  std::printf("picture_side %d\npictures_requested %d\npictures_shown %d\npicture_bytes %zu\n"
              "peak_growth_mb %.1f\nkept_mb %.1f\noverhead_mb %.1f\nlimit_mb 20\ngrowth_over_limit %.2f\n"
              "longest_frame_ms %.2f\n",
              side, count, run.shown, png.size(), run.growth, run.keptMb, run.growth - run.keptMb, run.growth / 20.0,
              run.longestFrame * 1000.0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
