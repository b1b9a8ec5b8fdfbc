#pragma once
// The menu screens as data: every file of assets/scenes/menus built under one root, the way
// the menu scene assembles them, on an engine with the shell's text components and the real
// configuration asset (so localized texts fill in as they do in the game).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "menus/MenuScene.h"
#include "shell/HelperUtil.h"
#include "shell/TextWidgets.h"
#include "state/State.h"

namespace screendata {

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::filesystem::path MenusFolder() { return std::filesystem::path(engine::AssetRoot()) / "scenes" / "menus"; }

// Every screen file, sorted by name so failures read the same on every run.
inline std::vector<std::filesystem::path> ScreenFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(MenusFolder(), ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

struct MenuScene : ::testing::Test {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<engine::Engine> eng;
  std::shared_ptr<GameLibrary> library;
  std::vector<std::string> errors;  // what the loader and the localization logged as errors

  void SetUp() override {
    engine::log::SetSink([this](engine::log::Level level, std::string_view text) {
      if (level == engine::log::Level::Error) errors.emplace_back(text);
    });
    eng = std::make_unique<engine::Engine>(time);
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library) << "the configuration asset must load";
    library = load.library;
    HelperUtil::Create(library);
    PlayerState::Reset();
    PlayerState::SetGameLanguage(GameLanguage::English);
    shell::RegisterTemplateComponents();
    menus::RegisterMenuComponents();
    engine::Templates::ClearCache();
    eng->Scenes().Register("MenuTest", nullptr);
    eng->Scenes().LoadScene("MenuTest");
    eng->Step();
  }
  void TearDown() override {
    eng.reset();
    engine::log::SetSink({});
  }

  // A canvas like the menu scene's, holding every screen file's root.
  engine::Node* BuildAll() {
    engine::Node* canvas = eng->Scenes().ActiveRoot()->AddChild<engine::Node>("Canvas");
    canvas->pixelsPerUnit = 1;
    canvas->size = {1080, 1920};
    for (const auto& file : ScreenFiles()) {
      std::string error;
      engine::Node* root = engine::Templates::BuildFromText(Slurp(file), *canvas, &error);
      EXPECT_NE(root, nullptr) << file << ": " << error;
    }
    return canvas;
  }
  void Frame() {
    time->Advance(1.0 / 60);
    eng->Step();
  }
};

// The screen a keyed node registers under: the nearest screen around it. A group's root
// (a node naming a screen inside another screen) is a widget of the screen around it, the
// overlay object; everything below it belongs to the group.
inline std::string ScreenOf(const engine::Node& n) {
  for (const engine::Node* p = n.screen.empty() ? &n : n.Parent(); p; p = p->Parent())
    if (!p->screen.empty()) return p->screen;
  return n.screen;
}

// Groups whose overlay covers Home, kept as templates that Home's own file includes.
inline const std::vector<std::string>& HomeOverlays() {
  static const std::vector<std::string> paths = {"UI/SettingsOverlay", "UI/ReferralCodeOverlay"};
  return paths;
}

inline engine::Node* ScreenRoot(engine::Node& canvas, const std::string& screen) {
  for (auto& c : canvas.Children())
    if (c->screen == screen) return c.get();
  return nullptr;
}

}  // namespace screendata
