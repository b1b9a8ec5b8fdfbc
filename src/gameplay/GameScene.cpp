#include "gameplay/GameScene.h"

#include <iostream>
#include <string>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Scenes.h"
#include "gameplay/AIHandler.h"
#include "gameplay/Card.h"
#include "gameplay/EffectsHandler.h"
#include "gameplay/ExpertHint.h"
#include "gameplay/ExpertReviewScreen.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/ReplayScreen.h"
#include "gameplay/TablePresenter.h"
#include "gameplay/TurnManager.h"
#include "pictures/RemotePicture.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace gameplay {
namespace {
constexpr float kLift = 0.18f;  // world units a playable card rises above the row

// Cards the player may play now stand up from the row; the rest are dimmed.
void UpdateHand(AppContext& app) {
  auto* gm = app.match.game;
  if (!gm) return;
  for (Card* card : gm->playerCards) {
    // A card of the hand still on its way (back from the bid) is not in the row yet.
    if (!card->inHandRow) continue;
    const int up = gm->MayTap(card) ? 1 : 0;
    if (card->presentedPlayable == up) continue;
    card->presentedPlayable = up;
    if (auto* image = card->cardSprite.Get()) image->localPosition.y = up ? kLift : 0.0f;
    card->ColorTiltCard(up ? 255.0f : 175.0f);
  }
}

bool ParseLevel(const std::string& s, AIDifficultyLevel& out) {
  if (s == "easy") out = AIDifficultyLevel::easy;
  else if (s == "medium") out = AIDifficultyLevel::medium;
  else if (s == "hard") out = AIDifficultyLevel::hard;
  else if (s == "expert") out = AIDifficultyLevel::expert;
  else return false;
  return true;
}

engine::Node* Host(engine::Node& root, const char* key) {
  if (auto* n = root.FindByKey(key)) return n;
  auto* n = root.AddChild<engine::Node>(key);
  n->key = key;
  return n;
}
}  // namespace

void BuildGameScene(engine::Node& root, AppContext& app) {
  RegisterCardComponent();
  auto* ui = Host(root, "GameplayUIManager")->AddComponent<GameplayUIManager>(app);
  auto* turns = Host(root, "TurnManager")->AddComponent<TurnManager>(app);
  auto* ai = Host(root, "AIHandler")->AddComponent<AIHandler>(app);
  auto* effects = Host(root, "EffectsHandler")->AddComponent<EffectsHandler>(app);
  auto* gm = Host(root, "GameManager")->AddComponent<GameManager>(app);
  auto* table = Host(root, "TablePresenter")->AddComponent<TablePresenter>(app);
  auto* hint = Host(root, "ExpertHint")->AddComponent<ExpertHint>(app);
  auto* review = Host(root, "ExpertReviewScreen")->AddComponent<ExpertReviewScreen>(app);
  auto* replay = Host(root, "ReplayScreen")->AddComponent<ReplayScreen>(app);
  if (!app.match.ai) app.match.ai = ai;

  ui->BuildRegistries(root);
  turns->Bind(root);
  effects->Bind(root);
  gm->Bind(root);
  table->Bind(root);
  hint->Bind(root);
  review->Bind(root);
  replay->Bind(root);
  if (HelperUtil::HasGameLibrary()) ai->aIDifficulty = HelperUtil::GameLibrary().aiDifficultyLevel;

  auto& eng = engine::Engine::Get();
  eng.AddUpdate(gm->GetNode()->GetHandle(), [&app](double) { UpdateHand(app); });
  eng.AddUpdate(table->GetNode()->GetHandle(), [table](double) { table->Update(); });
  eng.AddUpdate(hint->GetNode()->GetHandle(), [hint](double) { hint->Update(); });
  eng.AddUpdate(review->GetNode()->GetHandle(), [review](double) { review->Update(); });
  eng.AddUpdate(replay->GetNode()->GetHandle(), [replay](double) { replay->Update(); });

  // Keep this order: the deal writes to the screen and starts the clock.
  ui->Start();
  turns->Start();
  gm->Start();
  replay->Start();
}

void WireRemotePictures(AppContext& app) {
  // The match's bought deck and theme and the players' pictures come through the shell's
  // picture cache; the image is held by handle, so one gone before its picture arrives is
  // left alone.
  GameManager::remotePicture = [&app](const std::string& url, engine::Handle<engine::Image> image) {
    if (auto* target = image.Get()) RemotePicture::For(app).SetSprite(target, url);
  };
}

void RegisterGameScene(engine::SceneManager& scenes, AppContext& app) {
  RegisterCardComponent();
  WireRemotePictures(app);
  InstallOnlineMirror(app);
  scenes.Register(SceneName::Game, [&app](engine::Node& root) { BuildGameScene(root, app); });
}

// Lives beside the scene registration so that a program that registers the match scene
// also links the simulation.
int RunSimulation(int argc, char** argv) {
  SimulationOptions options;
  auto usage = [] {
    std::cerr << "usage: tarquell simulate --matches N --seed S --level easy|medium|hard|expert [--player auto|bot]"
                 " [--engine full|model]\n";
    return 2;
  };
  // argv[0] is "simulate".
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    try {
      if (arg == "--matches") {
        if (!value(v)) return usage();
        options.matches = std::stoi(v);
        if (options.matches < 0) return usage();
      } else if (arg == "--seed") {
        if (!value(v)) return usage();
        options.seed = std::stoull(v);
      } else if (arg == "--level") {
        if (!value(v) || !ParseLevel(v, options.level)) return usage();
      } else if (arg == "--player") {
        if (!value(v) || (v != "auto" && v != "bot")) return usage();
        options.botPlayer = v == "bot";
      } else if (arg == "--engine") {
        if (!value(v) || (v != "full" && v != "model")) return usage();
        options.modelOnly = v == "model";
      } else if (arg == "--assets") {
        if (!value(v)) return usage();
        engine::SetAssetRoot(v);
      } else {
        return usage();
      }
    } catch (const std::exception&) {
      return usage();
    }
  }
  DebugMessage::SetEnabled(false);
  SimulationResult result = Simulate(options);
  std::cout << ToJson(result) << std::endl;
  for (auto& m : result.violations) std::cerr << "violation: " << m << "\n";
  return result.invariantViolations == 0 ? 0 : 1;
}

}  // namespace gameplay
