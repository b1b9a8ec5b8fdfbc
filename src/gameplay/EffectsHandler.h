#pragma once
// The celebration effect of a special trick: a particle effect and a sound, in a winner
// and a loser variant, looked up by the (lower-case) name the server sends.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Node.h"
#include "engine/Services.h"

namespace EffectsLibrary_Exclusives {
struct BaseEffects {
  engine::AudioClip audio;                // optional
  engine::Handle<engine::Node> effect;    // optional: the effect's node (played by showing it)
};
struct WinnerEffects : BaseEffects {};
struct LoserEffects : BaseEffects {};
struct EffectData {
  WinnerEffects winnerEffects;
  LoserEffects loserEffects;
};
struct Effects {
  std::string effectID;
  EffectData effectsData;
};
}  // namespace EffectsLibrary_Exclusives

class AppContext;

class EffectsHandler : public engine::Component {
 public:
  explicit EffectsHandler(AppContext& app) : app(app) {}
  AppContext& app;
  using BaseEffects = EffectsLibrary_Exclusives::BaseEffects;
  using EffectData = EffectsLibrary_Exclusives::EffectData;
  using Effects = EffectsLibrary_Exclusives::Effects;

  ~EffectsHandler() override;
  void OnDestroy() override;

  std::vector<Effects> effects;
  std::unordered_map<std::string, EffectData> effectsDictionary;
  std::unique_ptr<engine::AudioSource> effectsAudioSource;
  engine::Handle<engine::Node> lastPlayedEffect;

  // Reads the effect list from the scene: children of the "effects" node, each named by
  // its effect id with "winner" and "loser" children (an optional "sound" field is not
  // expressible in node data, so sounds are given by the audio library key "<id>_winner"
  // and "<id>_loser" when present).
  void Bind(engine::Node& sceneRoot);

  const BaseEffects* GetEffect(const std::string& effectId, bool forWinner);
  void ShowEffects(const std::string& effectName, bool isWinner, const std::string& textToShow = {});
};
