#pragma once
// Sound through SDL2_mixer: each audio source of the game owns one mixer channel, so the
// game's channels (music, effects, card moves) pause, resume and stop independently.
#include <memory>
#include <string>

#include "engine/Services.h"

namespace app {

struct MixerState;

class SdlAudioDevice final : public engine::AudioDevice {
 public:
  // Use OpenAudioDevice(); this needs an opened mixer.
  explicit SdlAudioDevice(std::shared_ptr<MixerState> mixer);
  ~SdlAudioDevice() override;
  std::unique_ptr<engine::AudioSource> CreateSource(const std::string& name) override;

 private:
  std::shared_ptr<MixerState> mixer_;
};

// The SDL2_mixer device, or, when no audio output can be opened, a silent device that
// behaves like the headless one (the reason is logged once).
std::unique_ptr<engine::AudioDevice> OpenAudioDevice();

}  // namespace app
