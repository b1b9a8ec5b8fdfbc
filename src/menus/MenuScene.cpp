/*
 * Builds the menu scene from the JSON templates in the scenes/menus asset folder. Registration
 * only stores a builder; when it runs, the screens are instantiated under the root, and then a
 * UIManager is added, published in AppContext and started on that root. The screens come first so
 * that their nodes exist when it starts.
 */
#include "menus/MenuScene.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "configuration/GameMessages.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Scenes.h"
#include "engine/Templates.h"
#include "engine/Widgets.h"
#include "menus/UIManager.h"
#include "services/TextMeshLinkOpener.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace menus {
void RegisterMenuComponents() {
  // Links in a rich text ("privacy", "terms" on the sign-up form) open their pages.
  engine::Templates::RegisterComponent("TextMeshLinkOpener", [](engine::Node& n, const engine::json::Value&) {
    // On a node that is not a text the component does nothing.
    if (auto* text = dynamic_cast<engine::Text*>(&n)) TextMeshLinkOpener::Attach(*text);
  });
}

std::vector<std::string> MenuScreenFiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  // With an error code, a missing or unreadable folder ends the loop instead of throwing.
  std::error_code ec;
  const fs::path folder = fs::path(engine::AssetRoot()) / "scenes" / "menus";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back("scenes/menus/" + it->path().filename().string());
  // Directory order is unspecified; sorting builds the screens in the same order everywhere.
  std::sort(files.begin(), files.end());
  return files;
}

void BuildMenuScene(engine::Node& root, AppContext& app) {
  RegisterMenuComponents();
  for (const auto& file : MenuScreenFiles()) engine::Templates::InstantiateAssetFile(file, root);
  auto* node = root.AddChild<engine::Node>("UIManager");
  auto* ui = node->AddComponent<UIManager>(app);
  app.menus = ui;
  ui->Start(root);
}

void RegisterMenuScene(engine::SceneManager& scenes, AppContext& app) {
  RegisterMenuComponents();
  // The builder keeps a reference to the app, which must outlive the registration.
  scenes.Register(SceneName::UI, [&app](engine::Node& root) { BuildMenuScene(root, app); });
}

}  // namespace menus
