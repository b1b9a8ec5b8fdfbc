#pragma once
// Sound through SDL2_mixer: each audio source of the game owns one mixer channel, so the
// game's channels (music, effects, card moves) pause, resume and stop independently.
//
// The mixer opens on a thread of its own when the first sound is asked for (so a start
// that plays nothing before its first frame loads no sound library): on a machine
// without a sound device, SDL's audio start and stop can wait on its device-watching
// thread for a tenth of a second, and no frame must wait for sound. Sources work at once; what they are asked
// to play before the mixer is open starts when it opens (Poll), and without an output
// they stay silent, remembering what they were asked as the headless device does.
#include <memory>
#include <mutex>
#include <string>

#include "engine/Services.h"

namespace app {

struct AudioShared;

class SdlAudioDevice final : public engine::AudioDevice {
 public:
  // Use OpenAudioDevice().
  explicit SdlAudioDevice(std::shared_ptr<AudioShared> shared);
  ~SdlAudioDevice() override;
  std::unique_ptr<engine::AudioSource> CreateSource(const std::string& name) override;

  // Main thread, once a frame: after the mixer has opened, starts what was asked of the
  // sources meanwhile; after it failed, logs why (once).
  void Poll();
  // Blocks until the mixer is open or has failed; then Poll()s. For tests and tools.
  void WaitUntilSettled();
  bool IsOpen() const;
  bool HasFailed() const;

 private:
  std::shared_ptr<AudioShared> shared_;
};

// The device; its output opens in the background at the first Play (or WaitUntilSettled).
std::unique_ptr<SdlAudioDevice> OpenAudioDevice();

// SDL keeps counts of its started subsystems without a lock of its own; every start and
// stop of a subsystem in this program holds this lock, since audio starts on its own
// thread.
std::mutex& SdlSubsystemMutex();

}  // namespace app
