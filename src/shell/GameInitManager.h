#pragma once
// The start-up scenes: the launch scene (where the forced update check runs) hands over to
// "GameInit", whose manager loads the menu scene on its first frame.
#include "engine/Node.h"

namespace engine {
class SceneManager;
}

class GameInitManager : public engine::Component {
 public:
  // Runs on the manager's first frame.
  void Start();
  // Where start-up leads: the menu scene, or straight into a practice match.
  static inline bool openPracticeAtStart = false;
  // The launch scene asks the backend for the current version first unless this is set
  // (a developer's run straight into practice).
  static inline bool skipVersionCheck = false;
};

namespace shell {
// Registers the launch, "GameInit" and an empty "UI_Scene" (menus add their content).
void RegisterShellScenes(engine::SceneManager& scenes);
// What the launch scene does once the update check lets the program go on.
void ContinueFromLaunch();
}  // namespace shell
