#include "services/AdManager.h"

#include "engine/Engine.h"

AdManager* AdManager::Create() {
  auto& eng = engine::Engine::Get();
  auto* node = eng.Scenes().PersistentRoot()->AddChild<engine::Node>("AdManager");
  if (instance) {
    node->Destroy();
    return instance;
  }
  instance = node->AddComponent<AdManager>();
  return instance;
}

AdManager::~AdManager() {
  if (instance == this) instance = nullptr;
}

void AdManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AdManager::LoadInterstitialAd(std::function<void()> onClosed) { onInterstitialClosed_ = std::move(onClosed); }

void AdManager::ShowInterstitial(std::function<void()> onClosed) {
  isWatchingAd = false;
  auto action = onClosed ? std::move(onClosed) : onInterstitialClosed_;
  if (action) action();
}
