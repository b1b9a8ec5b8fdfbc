#include "gameplay/GameScene.h"

#include "engine/Engine.h"
#include "engine/Scenes.h"
#include "gameplay/AIHandler.h"
#include "gameplay/Card.h"
#include "gameplay/EffectsHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/TurnManager.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/State.h"

namespace gameplay {
namespace {
constexpr float kLift = 0.18f;  // world units a playable card rises above the row

// Cards the player may play now stand up from the row; the rest are dimmed in practice
// (online the dimming belongs to the bid round's suit rule).
void UpdateHand() {
  auto* gm = GameManager::instance;
  auto* tm = TurnManager::instance;
  if (!gm) return;
  const bool playable = gm->cardDistributed && tm && tm->IsMyTurn;
  const bool practice = GameInfo::gameMode == GameMode::practice;
  for (Card* card : gm->playerCards) {
    const bool up = playable && card->enabled;
    if (auto* image = card->cardSprite.Get()) image->localPosition.y = up ? kLift : 0.0f;
    if (practice) card->ColorTiltCard(up ? 255.0f : 175.0f);
  }
}

engine::Node* Host(engine::Node& root, const char* key) {
  if (auto* n = root.FindByKey(key)) return n;
  auto* n = root.AddChild<engine::Node>(key);
  n->key = key;
  return n;
}
}  // namespace

void BuildGameScene(engine::Node& root) {
  RegisterCardComponent();
  auto* ui = Host(root, "GameplayUIManager")->AddComponent<GameplayUIManager>();
  auto* turns = Host(root, "TurnManager")->AddComponent<TurnManager>();
  auto* ai = Host(root, "AIHandler")->AddComponent<AIHandler>();
  auto* effects = Host(root, "EffectsHandler")->AddComponent<EffectsHandler>();
  auto* gm = Host(root, "GameManager")->AddComponent<GameManager>();
  if (!AIHandler::instance) AIHandler::instance = ai;

  ui->BuildRegistries(root);
  turns->Bind(root);
  effects->Bind(root);
  gm->Bind(root);
  if (HelperUtil::HasGameLibrary()) ai->aIDifficulty = HelperUtil::GameLibrary().aiDifficultyLevel;

  auto& eng = engine::Engine::Get();
  eng.AddUpdate(gm->GetNode()->GetHandle(), [](double) { UpdateHand(); });

  // Keep this order: the deal writes to the screen and starts the clock.
  ui->Start();
  turns->Start();
  gm->Start();
}

void RegisterGameScene(engine::SceneManager& scenes) {
  RegisterCardComponent();
  scenes.Register(SceneName::Game, [](engine::Node& root) { BuildGameScene(root); });
}

}  // namespace gameplay
