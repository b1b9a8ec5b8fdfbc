#pragma once
// Advertisements: the interstitial shown when a player leaves a finished match, and the
// banner and rewarded kinds that only the developer panel reaches. The ads come from an
// AdProvider (services/AdProvider.h); without one set, the game's own house ads are used.
#include <functional>
#include <memory>
#include <string>

#include "configuration/Enums.h"
#include "engine/Node.h"
#include "services/AdProvider.h"

class AppContext;

class AdManager : public engine::Component {
 public:
  // The context's manager under its engine's persistent root (a later one for the same
  // context destroys itself). The provider is kept by the first one; a null provider
  // means house ads.
  static AdManager* Create(AppContext& app, std::shared_ptr<ads::AdProvider> provider = nullptr);
  ~AdManager() override;
  void OnDestroy() override;

  // Set when an interstitial is shown; cleared when it closes or fails to show, and by
  // the socket layer's next last-game-status event.
  bool isWatchingAd = false;
  std::shared_ptr<ads::Ad> bannerView;
  std::shared_ptr<ads::Ad> interstitialAd;
  std::shared_ptr<ads::Ad> rewardedAd;

  bool IsInterstitialAdReady() const;

  void InitializeAdServices();
  // `onAdSuccess` runs when the ad loaded by this call is closed, or at once when it
  // cannot be shown, so a player is never left on a finished match.
  void LoadInterstitalAd(std::function<void()> onAdSuccess);
  void ShowInterstitalAd();
  void DestroyInterstitialAd();
  void LoadBannerAd();
  void ShowBannerAd();
  void DestroyBannerAd();
  void LoadRewardAd();
  void ShowRewardAd();
  void DestroyRewardAd();

  // The names the match screen has used so far.
  void LoadInterstitialAd(std::function<void()> onClosed) { LoadInterstitalAd(std::move(onClosed)); }
  bool IsInterstitialReady() const { return IsInterstitialAdReady(); }
  // Shows the loaded interstitial; with `onClosed` given, that runs instead of the action
  // given at load. Nothing ready: the action runs at once.
  void ShowInterstitial(std::function<void()> onClosed = nullptr);

  ads::AdProvider& Provider() { return *provider_; }
  // The keyword sent with every request.
  static constexpr const char* requestKeyword = "card-games";

 private:
  std::string UnitId(AdType type) const;
  // Requests one ad; `failed` gets the error of a load that brought none, `keep` the ad.
  void Request(ads::AdFormat format, AdType type, unsigned& generation,
               std::function<void(const std::string&)> failed, std::function<void(std::shared_ptr<ads::Ad>)> keep);
  void FinishInterstitial();

  void Leave();
  AppContext* app_ = nullptr;
  std::shared_ptr<ads::AdProvider> provider_;
  std::function<void()> onInterstitialClosed_;
  // Counts loads, so an answer to a load that a later one replaced is dropped.
  unsigned interstitialGeneration_ = 0, bannerGeneration_ = 0, rewardedGeneration_ = 0;
  bool initialized_ = false;
};
