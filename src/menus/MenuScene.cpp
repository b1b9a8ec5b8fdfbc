#include "menus/MenuScene.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Scenes.h"
#include "engine/Templates.h"
#include "engine/Widgets.h"
#include "menus/UIManager.h"
#include "shell/GameMessages.h"
#include "shell/HelperUtil.h"
#include "shell/State.h"

namespace menus {
namespace {
// An input field's hint, in the player's language and redrawn when it changes.
class LocalizedPlaceholder : public engine::Component {
 public:
  std::string localizationKey;
  void Attach() {
    Apply();
    auto handle = GetNode()->GetHandle<engine::InputField>();
    std::string key = localizationKey;
    listener_ = HelperUtil::onLanguageUpdate.Add([handle, key](GameLanguage) {
      if (auto* f = handle.Get()) f->placeholder = GameMessages::Localized(key);
    });
  }
  void OnDestroy() override {
    if (listener_) HelperUtil::onLanguageUpdate.Remove(listener_);
    listener_ = 0;
  }

 private:
  void Apply() {
    if (auto* f = dynamic_cast<engine::InputField*>(GetNode())) f->placeholder = GameMessages::Localized(localizationKey);
  }
  engine::ListenerId listener_ = 0;
};

void RegisterComponents() {
  engine::Templates::RegisterComponent("LocalizedPlaceholder", [](engine::Node& n, const nlohmann::json& f) {
    auto* c = n.AddComponent<LocalizedPlaceholder>();
    c->localizationKey = f.value("localizationKey", std::string());
    c->Attach();
  });
}
}  // namespace

std::vector<std::string> MenuScreenFiles() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  const fs::path folder = fs::path(engine::AssetRoot()) / "scenes" / "menus";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back("scenes/menus/" + it->path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

void BuildMenuScene(engine::Node& root) {
  RegisterComponents();
  for (const auto& file : MenuScreenFiles()) engine::Templates::InstantiateAssetFile(file, root);
  auto* node = root.AddChild<engine::Node>("UIManager");
  auto* ui = node->AddComponent<UIManager>();
  UIManager::instance = ui;
  ui->Start(root);
}

void RegisterMenuScene(engine::SceneManager& scenes) {
  RegisterComponents();
  scenes.Register(SceneName::UI, [](engine::Node& root) { BuildMenuScene(root); });
}

}  // namespace menus
