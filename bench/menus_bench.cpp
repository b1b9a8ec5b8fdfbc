// The menu scene's start: every screen file built (from the loader's cache after the first
// run), the registry filed and checked, listeners bound and the first screen shown, against
// the 10 ms a headless start to an interactive first screen may take in all.
//   build/release/bench/menus_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "menus/MenuScene.h"
#include "menus/UIManager.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "shell/TextWidgets.h"
#include "state/State.h"

static void BM_MenuSceneStart(benchmark::State& state) {
  auto time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<AppContext> app;  // goes after the engine
  engine::Engine eng(time);
  app = std::make_unique<AppContext>(eng);
  auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
  if (!load.library) {
    state.SkipWithError("no configuration");
    return;
  }
  HelperUtil::Create(load.library);
  shell::RegisterTemplateComponents();
  menus::RegisterMenuScene(eng.Scenes(), *app);
  eng.Scenes().Register("Empty", nullptr);
  for (auto _ : state) {
    eng.Scenes().LoadScene(SceneName::UI);
    eng.Step();
    benchmark::DoNotOptimize(app->menus);
    state.PauseTiming();
    eng.Scenes().LoadScene("Empty");
    eng.Step();
    state.ResumeTiming();
  }
  state.counters["limit_ms"] = 10;
}
BENCHMARK(BM_MenuSceneStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
