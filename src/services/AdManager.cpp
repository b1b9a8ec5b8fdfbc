#include "services/AdManager.h"

#include "engine/Engine.h"
#include "shell/DebugMessage.h"
#include "shell/Enums.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"

namespace {

std::string PaidText(const ads::AdValue& v) { return std::to_string(v.micros) + v.currencyCode; }

// Binds a provider callback to the manager's node: once the manager is gone the callback
// does nothing.
template <typename F>
auto Guard(engine::Handle<engine::Node> owner, AdManager* self, F f) {
  return [owner, self, f = std::move(f)](auto&&... args) {
    if (!owner.Get() || AdManager::instance != self) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

AdManager* AdManager::Create(std::shared_ptr<ads::AdProvider> provider) {
  auto& eng = engine::Engine::Get();
  auto* node = eng.Scenes().PersistentRoot()->AddChild<engine::Node>("AdManager");
  if (instance) {
    node->Destroy();
    return instance;
  }
  instance = node->AddComponent<AdManager>();
  instance->provider_ = provider ? std::move(provider) : std::make_shared<ads::HouseAdProvider>();
  instance->InitializeAdServices();
  return instance;
}

AdManager::~AdManager() {
  if (instance == this) instance = nullptr;
}

void AdManager::OnDestroy() {
  DestroyBannerAd();
  DestroyInterstitialAd();
  DestroyRewardAd();
  if (instance == this) instance = nullptr;
}

std::string AdManager::UnitId(AdType type) const {
  return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetAdId(type) : std::string();
}

bool AdManager::IsInterstitialAdReady() const { return interstitialAd && interstitialAd->CanShow(); }

void AdManager::InitializeAdServices() {
  if (initialized_) return;
  initialized_ = true;
  provider_->Initialize(Guard(GetNode()->GetHandle(), this, [] { DebugMessage::Log("Ads Initialised!!"); }));
}

// ---- Interstitial -------------------------------------------------------------------------

void AdManager::LoadInterstitalAd(std::function<void()> onAdSuccess) {
  DestroyInterstitialAd();
  onInterstitialClosed_ = std::move(onAdSuccess);
  const unsigned generation = ++interstitialGeneration_;
  auto owner = GetNode()->GetHandle();
  provider_->Load(
      ads::AdFormat::Interstitial, UnitId(AdType::interstitial), requestKeyword,
      Guard(owner, this, [this, owner, generation](std::shared_ptr<ads::Ad> ad, const std::string& error) {
        if (generation != interstitialGeneration_) {
          if (ad) ad->Destroy();
          return;
        }
        if (!ad) {
          DebugMessage::Log("Interstitial Ad failed to load::: " + error);
          return;
        }
        ad->events.paid = [](const ads::AdValue& v) { DebugMessage::Log("Interstitial ad paid::: " + PaidText(v)); };
        ad->events.impression = [] { DebugMessage::Log("Interstitail ad impression recorded:::"); };
        ad->events.clicked = [] { DebugMessage::Log("Interstitial Ad clicked:::"); };
        ad->events.opened = [] { DebugMessage::Log("Interstitial ad opened:::"); };
        ad->events.closed = Guard(owner, this, [this] {
          DebugMessage::Log("Interstitital ad closed:::");
          FinishInterstitial();
        });
        // A show that fails must not leave the player on the finished match: the closing
        // action runs as if the ad had been closed.
        ad->events.failedToShow = Guard(owner, this, [this](const std::string& why) {
          DebugMessage::Log("Interstitail ad failed to load with error::: " + why);
          FinishInterstitial();
        });
        interstitialAd = std::move(ad);
      }));
}

void AdManager::FinishInterstitial() {
  isWatchingAd = false;
  auto action = std::move(onInterstitialClosed_);
  onInterstitialClosed_ = nullptr;
  if (interstitialAd) interstitialAd->Destroy();
  interstitialAd.reset();
  if (action) action();
}

void AdManager::ShowInterstitalAd() {
  if (!IsInterstitialAdReady()) {
    DebugMessage::Log("Interstitial ad not ready yet!!");
    return;
  }
  isWatchingAd = true;
  interstitialAd->Show();
}

void AdManager::ShowInterstitial(std::function<void()> onClosed) {
  if (onClosed) onInterstitialClosed_ = std::move(onClosed);
  if (!IsInterstitialAdReady()) {
    DebugMessage::Log("Interstitial ad not ready yet!!");
    FinishInterstitial();
    return;
  }
  ShowInterstitalAd();
}

void AdManager::DestroyInterstitialAd() {
  if (interstitialAd) interstitialAd->Destroy();
  interstitialAd.reset();
}

// ---- Banner -------------------------------------------------------------------------------

void AdManager::LoadBannerAd() {
  DestroyBannerAd();
  const unsigned generation = ++bannerGeneration_;
  auto owner = GetNode()->GetHandle();
  provider_->Load(ads::AdFormat::Banner, UnitId(AdType::banner), requestKeyword,
                  Guard(owner, this, [this, generation](std::shared_ptr<ads::Ad> ad, const std::string& error) {
                    if (generation != bannerGeneration_) {
                      if (ad) ad->Destroy();
                      return;
                    }
                    if (!ad) {
                      DebugMessage::LogError("Banner ad failed to load with error::: " + error);
                      return;
                    }
                    ad->events.loaded = [] { DebugMessage::Log("Banner ad loaded:::"); };
                    ad->events.paid = [](const ads::AdValue& v) { DebugMessage::Log("Banner ad paid::: " + PaidText(v)); };
                    ad->events.impression = [] { DebugMessage::Log("Banner ad recorded an impression:::"); };
                    ad->events.clicked = [] { DebugMessage::Log("Banner ad clicked:::"); };
                    ad->events.opened = [] { DebugMessage::Log("Banner ad content is oppned:::"); };
                    ad->events.closed = [] { DebugMessage::Log("Bannner ad content is closed:::"); };
                    bannerView = std::move(ad);
                    // The service shows a banner as soon as its content is there.
                    bannerView->Show();
                  }));
}

void AdManager::ShowBannerAd() {
  if (bannerView && !bannerView->Destroyed()) bannerView->Show();
}

void AdManager::DestroyBannerAd() {
  if (bannerView) bannerView->Destroy();
  bannerView.reset();
}

// ---- Rewarded -----------------------------------------------------------------------------

void AdManager::LoadRewardAd() {
  DestroyRewardAd();
  const unsigned generation = ++rewardedGeneration_;
  auto owner = GetNode()->GetHandle();
  provider_->Load(ads::AdFormat::Rewarded, UnitId(AdType::rewarded), requestKeyword,
                  Guard(owner, this, [this, generation](std::shared_ptr<ads::Ad> ad, const std::string& error) {
                    if (generation != rewardedGeneration_) {
                      if (ad) ad->Destroy();
                      return;
                    }
                    if (!ad) {
                      DebugMessage::Log("Rewarded ad failed to load::: " + error);
                      return;
                    }
                    ad->events.paid = [](const ads::AdValue& v) { DebugMessage::Log("Rewarded ad paid::: " + PaidText(v)); };
                    ad->events.impression = [] { DebugMessage::Log("Rewarded ad impression recorded:::"); };
                    ad->events.clicked = [] { DebugMessage::Log("Rewarded ad clicked:::"); };
                    ad->events.opened = [] { DebugMessage::Log("Rewarded ad opened:::"); };
                    ad->events.closed = [] { DebugMessage::Log("Rewarded ad closed:::"); };
                    ad->events.failedToShow = [](const std::string& why) {
                      DebugMessage::Log("Rewarded ad failed to load with error::: " + why);
                    };
                    ad->events.rewarded = [] { DebugMessage::Log("Grant reward to player."); };
                    rewardedAd = std::move(ad);
                  }));
}

void AdManager::ShowRewardAd() {
  if (!rewardedAd || !rewardedAd->CanShow()) {
    DebugMessage::Log("Reward ad not ready yet!!");
    return;
  }
  rewardedAd->Show();
}

void AdManager::DestroyRewardAd() {
  if (rewardedAd) rewardedAd->Destroy();
  rewardedAd.reset();
}
