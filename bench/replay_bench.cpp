// Frames of a replay on the match screen against the frames of the match it replays.
//
//   replay_bench [--benchmark_* flags]
//
// BM_ReplayFrame at 540x960 and 1280x720, on the software renderer (engine step, layout,
// draw), the shipped match scene (assets/ under the asset root): a seeded practice match is
// played to its result first, the bid declined and the player's first playable card tapped
// on each turn, every frame of it measured (the peer: `match_cpu_p50_ms`,
// `match_cpu_p99_ms`); then its history row is replayed at 1x from the start, again and
// again, and each replay frame is one iteration (`cpu_p50_ms`, `cpu_p99_ms`). Figures are the
// main thread's processor time; `p99_vs_limit` is the replay's p99 over the 4 ms frame
// limit and `p99_vs_match` over the match's own p99, both measured in this run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "FrameFigures.h"
#include "PracticeScene.h"
#include "app/Input.h"
#include "app/Renderer.h"
#include "app/RendererLayout.h"
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Services.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ReplayScreen.h"
#include "gameplay/TurnManager.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace {

constexpr double kFrameLimitMs = 4.0;

struct ReplayRun {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<AppContext> app;  // goes after the engine
  std::unique_ptr<engine::Engine> eng;
  SDL_Renderer* sdl;
  std::unique_ptr<app::Renderer> renderer;
  std::unique_ptr<app::InputRouter> router;
  int frame = 0;
  int wait = 0;

  explicit ReplayRun(SDL_Renderer* r) : sdl(r) {
    engine::Services services;
    services.audio = std::make_unique<engine::SilentAudioDevice>();
    eng = std::make_unique<engine::Engine>(time, std::move(services));
    app = std::make_unique<AppContext>(*eng);
    renderer = std::make_unique<app::Renderer>(sdl);
    router = std::make_unique<app::InputRouter>(*eng);
  }
  ~ReplayRun() {
    renderer.reset();
    router.reset();
    eng.reset();
    GameInfo::gameMode = GameMode::none;
    ReplayScreen::pendingRow = 0;
  }
  bool Start() { return bench::LoadPracticeScene(*eng, *app); }
  // One frame as the window makes it; its main-thread processor time in ms.
  double Frame() {
    const double c0 = ThreadCpuMs();
    time->Advance(1.0 / 60);
    eng->Step();
    auto roots = eng->RenderRoots();
    app::ApplyLayouts(roots);
    renderer->DrawFrame(roots, router.get(), frame / 60.0);
    SDL_RenderFlush(sdl);
    ++frame;
    return ThreadCpuMs() - c0;
  }
  // The player's part of the practice match, as the frames pass.
  void Play() {
    auto* gm = app->match.game;
    if (!gm) return;
    if (auto* popup = gm->bidPopUpNode.Get(); popup && popup->ActiveSelf() && gm->bidPopUp && gm->bidPopUp->secondaryButton)
      gm->bidPopUp->secondaryButton->Tap();
    auto* tm = app->match.turns;
    if (!tm || !tm->IsMyTurn || !gm->cardDistributed || ++wait <= 45) return;
    for (Card* c : gm->playerCards)
      if (gm->MayTap(c)) {
        wait = 0;
        c->OnTap();
        break;
      }
  }
};

void BM_ReplayFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::vector<double> match, replay;
  int replays = 0;
  {
    ReplayRun run(sdl);
    if (!run.Start()) {
      state.SkipWithError("the match scene did not load");
    } else {
      for (int i = 0; i < 60 * 600 && run.app->match.game && run.app->match.game->RecordedRow() == 0; ++i) {
        run.Play();
        const double ms = run.Frame();
        if (i >= 30) match.push_back(ms);
      }
      const std::int64_t row = run.app->match.game ? run.app->match.game->RecordedRow() : 0;
      if (row == 0) {
        state.SkipWithError("the practice match did not finish");
      } else {
        ReplayScreen::Open(row);
        for (int i = 0; i < 30; ++i) run.Frame();
        if (!run.app->match.replay || !run.app->match.replay->Active()) {
          state.SkipWithError("the replay did not open");
        } else {
          for (auto _ : state) {
            auto* rs = run.app->match.replay;
            // At its end the replay starts over, as the player's play button does.
            if (rs && !rs->Playing() && rs->Position() >= rs->Steps() && !rs->Busy()) {
              rs->PlayPause();
              ++replays;
            }
            replay.push_back(run.Frame());
          }
        }
      }
    }
  }
  state.counters["match_frames"] = static_cast<double>(match.size());
  state.counters["match_cpu_p50_ms"] = Percentile(match, 0.50);
  state.counters["match_cpu_p99_ms"] = Percentile(match, 0.99);
  state.counters["cpu_p50_ms"] = Percentile(replay, 0.50);
  state.counters["cpu_p99_ms"] = Percentile(replay, 0.99);
  state.counters["replays_restarted"] = replays;
  state.counters["p99_vs_limit"] = Percentile(replay, 0.99) / kFrameLimitMs;
  const double peer = Percentile(match, 0.99);
  state.counters["p99_vs_match"] = peer > 0 ? Percentile(replay, 0.99) / peer : 0;
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_ReplayFrame)->Args({540, 960})->Args({1280, 720})->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
