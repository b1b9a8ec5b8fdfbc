#pragma once
// The shipped match scene loaded for a practice match on one engine, as the frame
// benchmarks measure it: the library from the assets, a fixed seed, the sound service and
// the scene itself. False when the library does not load or the match screen is not up.
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace bench {
inline bool LoadPracticeScene(engine::Engine& eng, AppContext& app) {
  auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
  if (!load.ok()) return false;
  engine::Rng().Seed(7);
  HelperUtil::Create(load.library);
  AudioManager::Create(app);
  gameplay::RegisterGameScene(eng.Scenes(), app);
  eng.Scenes().Register(SceneName::UI, [](engine::Node&) {});
  GameInfo::gameMode = GameMode::practice;
  eng.Scenes().LoadScene(SceneName::Game);
  eng.Step();
  return app.match.game != nullptr;
}
}  // namespace bench
