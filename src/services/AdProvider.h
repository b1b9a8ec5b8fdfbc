#pragma once
// The advertising service behind AdManager. A provider loads ads of three formats and
// reports what happens to each ad through its events; everything is delivered on the main
// thread (a provider that works on other threads must queue to the frame loop itself).
//
// Two providers live here: HouseAdProvider, which shows the game's own full-screen and
// banner pictures as scene overlays (what the desktop and headless programs use), and
// ScriptedAdProvider, whose loads and shows succeed or fail as a test tells it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"

namespace ads {

enum class AdFormat { Banner, Interstitial, Rewarded };

struct AdValue {
  std::int64_t micros = 0;
  std::string currencyCode;
};

// What a loaded ad reports. Every member may be empty.
struct AdEvents {
  std::function<void()> loaded;  // banners only: content arrived
  std::function<void(const AdValue&)> paid;
  std::function<void()> impression;
  std::function<void()> clicked;
  std::function<void()> opened;
  std::function<void()> closed;
  std::function<void(const std::string&)> failedToShow;
  std::function<void()> rewarded;  // rewarded ads: the player earned the reward
};

class Ad {
 public:
  virtual ~Ad() = default;
  virtual AdFormat Format() const = 0;
  // The provider's own answer to "may this be shown now".
  virtual bool CanShow() const = 0;
  // Opens the ad; the outcome arrives through events (opened … closed, or failedToShow).
  virtual void Show() = 0;
  // Removes whatever the ad put on screen; no event is raised after this.
  virtual void Destroy() = 0;
  virtual bool Destroyed() const = 0;

  AdEvents events;
};

// `ad` is null exactly when `error` says why.
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, const std::string& error)>;

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual void Initialize(std::function<void()> done) = 0;
  // Never calls `done` inside this call: the answer comes in a later frame.
  virtual void Load(AdFormat format, const std::string& unitId, const std::string& keyword, LoadCallback done) = 0;
};

// The game's own ads. Loads answer on the next frame; showing builds an overlay under the
// persistent root so it survives the scene load that closing it usually starts.
class HouseAdProvider : public AdProvider {
 public:
  struct Options {
    // Picture names under the configuration's picture folder ("ads/house1.png", ...);
    // an empty list means no ad is ever available.
    std::vector<std::string> interstitialPictures{"ads/interstitial1.png", "ads/interstitial2.png"};
    std::string bannerPicture = "ads/banner.png";
    // Real seconds before the close button of a full-screen ad can be used.
    double closeDelaySeconds = 5.0;
    // Every show fails (as a service that cannot present over the app would).
    bool failShows = false;
  };
  HouseAdProvider();
  explicit HouseAdProvider(Options options);
  void Initialize(std::function<void()> done) override;
  void Load(AdFormat format, const std::string& unitId, const std::string& keyword, LoadCallback done) override;

  const Options& options() const { return options_; }

 private:
  Options options_;
  std::size_t nextPicture_ = 0;
};

// Loads and shows answer as told; a test then plays the ad's life by hand.
class ScriptedAdProvider : public AdProvider {
 public:
  class ScriptedAd : public Ad {
   public:
    explicit ScriptedAd(AdFormat f) : format_(f) {}
    AdFormat Format() const override { return format_; }
    bool CanShow() const override { return !destroyed_ && canShow; }
    void Show() override;
    void Destroy() override { destroyed_ = true; }
    bool Destroyed() const override { return destroyed_; }
    // Ends a show as the player closing it would.
    void Close();

    bool canShow = true;
    bool failShow = false;
    int shows = 0;

   private:
    AdFormat format_;
    bool destroyed_ = false;
  };

  void Initialize(std::function<void()> done) override;
  void Load(AdFormat format, const std::string& unitId, const std::string& keyword, LoadCallback done) override;
  // Answers the oldest pending load: with an ad, or with `error` when it is not empty.
  std::shared_ptr<ScriptedAd> AnswerLoad(const std::string& error = {});

  struct Request {
    AdFormat format;
    std::string unitId;
    std::string keyword;
    LoadCallback done;
  };
  std::vector<Request> pending;
  int initializations = 0;
};

}  // namespace ads
