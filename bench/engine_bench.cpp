// Engine costs: an idle frame, a frame with 100 running tasks and tweens, headless start
// to the first scene (in process and as a whole program) and the peak memory of a headless
// run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/App.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"

namespace {

struct Headless {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  engine::Engine eng{time};
  Headless() {
    eng.Scenes().Register("Bench", nullptr);
    eng.Scenes().LoadScene("Bench");
    eng.Step();
  }
  void Frame() {
    time->Advance(1.0 / 60);
    eng.Step();
  }
};

engine::Task Ticker(engine::Handle<engine::Node> n) {
  while (true) {
    co_await engine::WaitSeconds(0.05);
    if (auto* p = n.Get()) p->localPosition.y += 1;
  }
}

void BM_IdleFrame(benchmark::State& state) {
  Headless h;
  for (int i = 0; i < 50; ++i) h.eng.Scenes().ActiveRoot()->AddChild<engine::Image>("img");
  for (auto _ : state) h.Frame();
}
BENCHMARK(BM_IdleFrame);

void BM_FrameWith100TasksAndTweens(benchmark::State& state) {
  Headless h;
  engine::Node* root = h.eng.Scenes().ActiveRoot();
  std::vector<engine::Node*> nodes;
  for (int i = 0; i < 100; ++i) {
    auto* n = root->AddChild<engine::Image>("n");
    nodes.push_back(n);
    h.eng.Tasks().Start(n, Ticker(n->GetHandle()));
  }
  int frame = 0;
  for (auto _ : state) {
    // Keep 100 tweens running: restart those that ended.
    if (h.eng.Tweens().ActiveCount() < 100)
      for (auto* n : nodes)
        h.eng.Tweens().Play(engine::Sequence().MoveLocal(n, {static_cast<float>(frame % 7), 3}, 0.5).JoinScale(
            n, {1.1f, 1.1f}, 0.5));
    h.Frame();
    ++frame;
  }
  state.counters["tasks"] = static_cast<double>(h.eng.Tasks().RunningCount());
}
BENCHMARK(BM_FrameWith100TasksAndTweens);

// Boot of the real game on the manual clock until the menu scene is active.
void BM_StartToFirstScene(benchmark::State& state) {
  app::Options o;
  o.dataDir = "/tmp/tarquell-bench-data";
  for (auto _ : state) {
    Headless h;
    std::string err;
    if (!app::Boot(h.eng, o, &err)) {
      state.SkipWithError(err.c_str());
      break;
    }
    int frames = 0;
    while (h.eng.Scenes().ActiveName() != "UI_Scene" && frames < 100) {
      h.Frame();
      ++frames;
    }
    state.counters["frames"] = frames;
  }
}
BENCHMARK(BM_StartToFirstScene)->Unit(benchmark::kMillisecond);

// The whole program: start, reach the menu scene, quit; reports wall time and the peak
// resident memory of the children (the desktop build, run headless, and the headless build).
void BM_WholeProgramHeadless(benchmark::State& state, const char* binary) {
  std::string cmd = std::string("printf '{\"cmd\":\"advance\",\"seconds\":0.5}\\n{\"cmd\":\"quit\"}\\n' | ") +
                    binary + " --headless --drive --data-dir /tmp/tarquell-bench-data >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("tarquell failed");
      break;
    }
  }
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK_CAPTURE(BM_WholeProgramHeadless, headless_build, TARQUELL_HEADLESS_BINARY)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_WholeProgramHeadless, desktop_build, TARQUELL_BINARY)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
