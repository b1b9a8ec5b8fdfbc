#pragma once
// The app-wide sound service: four channels on the engine's audio device, created once and
// kept across scene loads. Volumes and the sound switch come from Settings.
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/Services.h"

struct AudioClipName {
  static constexpr const char* Background = "background";
  static constexpr const char* GameOver = "gameOver";
  static constexpr const char* ButtonClick = "buttonClick";
  static constexpr const char* DistributeCard = "distributeCard";
  static constexpr const char* Timer = "timer";
};

class AppContext;
namespace engine {
class Engine;
}

class AudioManager : public engine::Component {
 public:
  // The context's sound service under its engine's persistent root; a later call for the
  // same context returns the first one.
  static AudioManager* Create(AppContext& app);
  // The sound service kept under `engine`'s persistent root, or null: for the popups,
  // which are still the process's, to sound on the client whose step they run in.
  static AudioManager* On(engine::Engine& engine);
  ~AudioManager() override;
  void OnDestroy() override;

  std::unique_ptr<engine::AudioSource> backGroundAudioSource;
  std::unique_ptr<engine::AudioSource> effectsAudioSource;
  std::unique_ptr<engine::AudioSource> movementAudioSource;
  std::unique_ptr<engine::AudioSource> cardDistributionSource;
  bool isSoundPaused = false;

  void SetBackGroundAudioSource(const std::string& audioName, bool setLoop);
  void SetEffectsAudioSource(const std::string& audioName, bool setLoop);
  void SetMovementAudioSource(const std::string& audioName, bool setLoop);
  void SetCardDistributionSource(const std::string& audioName, bool setLoop);

  void StopBackgroundAudioSource(bool emptyClip);
  void StopEffectsAudioSource();
  void StopMovementAudioSource(bool emptyClip);
  void StopCardDistributionSource(bool emptyClip);

  void PauseMovementAudioSource();
  void ResumeMovementAudioSource();

  void OnSoundToggleChange(bool value);
  void OnBackgroundVolumeChange(float volume);
  void OnEffectsVolumeChange(float volume);
  void OnMovementVolumeChange(float volume);
  void Reset();

 private:
  void Detach();
  AppContext* app_ = nullptr;
  void Load(engine::AudioSource* source, const std::string& audioName, bool setLoop, float volume);
  void CreateSources();
};
