// Frames of every screen of the menu scene, as the window makes them (engine step, layout,
// draw on the software renderer), at 540x960 and at 1280x720, against the 4 ms a frame of
// any screen may take. The game boots against a loopback backend that answers the version
// check, the shop (17 items, each with a 540x960 picture) and the leaderboard (100 rows),
// so those screens are measured full, as a player sees them.
//
//   screens_bench [--benchmark_* flags]
//
// Each benchmark is one screen at one size: p50_ms and p99_ms are of its frames' wall time,
// cpu_p50_ms and cpu_p99_ms of the main thread's processor time (the software renderer
// draws on it), which other work on a shared machine does not lengthen.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FrameFigures.h"
#include "app/App.h"
#include "app/Input.h"
#include "app/Renderer.h"
#include "app/RendererLayout.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "menus/UIGroupName.h"
#include "menus/UIManager.h"
#include "shell/AppContext.h"
#include "state/State.h"
#include "support/RecordingServer.h"

namespace {

constexpr double kFrameLimitMs = 4.0;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ShopItems(const char* kind, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    const std::string id = std::string(kind) + std::to_string(i);
    out += R"({"_id":")" + id + R"(","name":"Item )" + std::to_string(i) + R"(","type":")" + kind +
           R"(","cost":")" + std::to_string(100 * (i + 1)) + R"(","costType":"coins","imageUrl":"pictures/)" + id +
           R"(.png","isPurchased":)" + (i % 3 == 0 ? "true" : "false") + "}";
  }
  return out + "]";
}

std::string LeaderboardRows(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += R"({"_id":"u)" + std::to_string(i) + R"(","userName":"Player )" + std::to_string(i) +
           R"(","profileImage":"","avatar":"avatar)" + std::to_string(1 + i % 6) + R"(","wins":)" +
           std::to_string(500 - i) + R"(,"isBlock":false,"isFriends":)" + (i % 4 == 0 ? "true" : "false") +
           R"(,"badge":""})";
  }
  return out + "]";
}

struct MenuRun {
  tests::RecordingServer backend;
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<AppContext> client;  // goes after the engine
  std::unique_ptr<engine::Engine> eng;
  std::string error;

  MenuRun() {
    const std::string picture = ReadBytes(engine::AssetRoot() + "/pictures/shop/themes/forest.png");
    const std::string shop = R"({"success":true,"message":"","data":{"skins":)" + ShopItems("skin", 6) +
                             R"(,"cardDecks":)" + ShopItems("deck", 6) + R"(,"emojis":)" + ShopItems("emoji", 5) +
                             "}}";
    const std::string leaderboard = R"({"success":true,"message":"","data":)" + LeaderboardRows(100) + "}";
    backend.SetResponder([=](const tests::RecordedRequest& r) -> std::optional<tests::ScriptedReply> {
      if (r.target.find("shop-list") != std::string::npos) return tests::ScriptedReply{200, shop};
      if (r.target.find("leaderBoard") != std::string::npos) return tests::ScriptedReply{200, leaderboard};
      if (r.target.find(".png") != std::string::npos) return tests::ScriptedReply{200, picture, "image/png"};
      return std::nullopt;
    });
    backend.SetDefaultReply(
        {200, R"({"success":true,"message":"","data":{"androidVersion":"1.0.0","iosVersion":"1.0.0"}})"});
    const std::string data = std::filesystem::temp_directory_path().string() + "/screens_bench_data";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    app::Options o;
    o.headless = true;
    o.dataDir = data;
    o.backend = backend.BaseUrl();
    eng = std::make_unique<engine::Engine>(time);
    client = app::Boot(*eng, o, &error);
    if (!client) return;
    if (!RunUntil([&] { return eng->Scenes().ActiveName() == SceneName::UI && client->menus; })) {
      error = "the game never reached the menu scene";
      return;
    }
    auto* ui = client->menus;
    ui->SetShopData();
    if (!RunUntil([&] { return ui->currentPanel == UIGroupName::Shop; })) error = "the shop never opened";
    ui->SetLeaderBoardData("all", "", true);
    if (!RunUntil([&] { return ui->currentPanel == UIGroupName::LeaderboardAndFriends; }))
      error = "the leaderboard never opened";
    // The shop's pictures arrive in real time.
    RunFor(std::chrono::milliseconds(800));
  }

  ~MenuRun() {
    client.reset();
    eng.reset();
  }

  void Frame() {
    time->Advance(1.0 / 60);
    eng->Step();
  }
  template <class Done>
  bool RunUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) Frame();
    return done();
  }
  void RunFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) Frame();
  }
};

MenuRun* run = nullptr;

void BM_ScreenFrame(benchmark::State& state, std::string screen, int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::vector<double> ms, cpu;
  {
    app::Renderer renderer(sdl);
    app::InputRouter router(*run->eng);
    run->client->menus->ActivatePanel(screen);
    int frame = 0;
    auto draw = [&] {
      run->Frame();
      auto roots = run->eng->RenderRoots();
      app::ApplyLayouts(roots);
      renderer.DrawFrame(roots, &router, frame / 60.0);
      SDL_RenderFlush(sdl);
      ++frame;
    };
    for (int i = 0; i < 20; ++i) draw();  // pictures and texts made once, as at a screen's first showing
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      draw();
      cpu.push_back(ThreadCpuMs() - c0);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  state.counters["p50_ms"] = Percentile(ms, 0.50);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["cpu_p50_ms"] = Percentile(cpu, 0.50);
  state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
  state.counters["limit_ms"] = kFrameLimitMs;
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MenuRun menus;
  if (!menus.error.empty()) {
    std::fprintf(stderr, "screens_bench: %s\n", menus.error.c_str());
    return 1;
  }
  run = &menus;
  const std::pair<int, int> sizes[] = {{540, 960}, {1280, 720}};
  for (auto [w, h] : sizes)
    for (const auto& name : menus.client->menus->registry.ScreenNames())
      benchmark::RegisterBenchmark((name + "/" + std::to_string(w) + "x" + std::to_string(h)).c_str(), BM_ScreenFrame,
                                   name, w, h)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(300);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  run = nullptr;
  return 0;
}
