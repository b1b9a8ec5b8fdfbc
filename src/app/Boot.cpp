#include <string>
#include <vector>

#include "app/App.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "shell/DebugMessage.h"
#include "shell/GameInitManager.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/State.h"

namespace app {

bool Boot(engine::Engine& eng, const Options& options, std::string* error) {
  if (!options.assetsDir.empty()) engine::SetAssetRoot(options.assetsDir);
  if (!options.dataDir.empty()) engine::DataFolder::Set(options.dataDir);
  if (options.seeded) engine::Rng().Seed(options.seed);

  const std::string config =
      options.configFile.empty() ? engine::AssetRoot() + "/GameLibrary.json" : options.configFile;
  std::vector<std::string> problems;
  auto library = GameLibrary::LoadFromFile(config, &problems);
  if (!library || !problems.empty()) {
    std::string text = "the configuration " + config + " cannot be used:";
    for (auto& p : problems) text += "\n  - " + p;
    if (error) *error = text;
    return false;
  }
  DebugMessage::SetEnabled(library->isDebuggable);
  DebugMessage::SetLogFile(engine::DataFolder::File("tarquell.log"));
  DebugMessage::InstallDebugLogSink();

  HelperUtil::Create(library);
  shell::RegisterShellScenes(eng.Scenes());
  GameInitManager::openPracticeAtStart = options.practice;
  eng.Scenes().LoadScene(SceneName::Launch);
  return true;
}

}  // namespace app
