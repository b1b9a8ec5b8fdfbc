#pragma once
// The advertising service, for now a stand-in that never has an advertisement ready, so
// every flow that would show one goes straight on.
#include <functional>

#include "engine/Node.h"

class AdManager : public engine::Component {
 public:
  static inline AdManager* instance = nullptr;
  // The single instance under the persistent root (a later one destroys itself).
  static AdManager* Create();
  ~AdManager() override;
  void OnDestroy() override;

  bool isWatchingAd = false;

  // Asks for an interstitial; `onClosed` runs when the player closes the one shown.
  void LoadInterstitialAd(std::function<void()> onClosed);
  bool IsInterstitialReady() const { return false; }
  // Shows nothing and reports the close at once.
  void ShowInterstitial(std::function<void()> onClosed = nullptr);

 private:
  std::function<void()> onInterstitialClosed_;
};
