#include "app/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace app {

// Shared by the device and every source, so a source that outlives the device (the game
// may keep one in a persistent object) still finds the mixer open.
struct MixerState {
  std::map<std::string, Mix_Chunk*> chunks;  // null: could not be loaded (logged once)
  std::vector<int> freeChannels;
  int channels = 0;

  ~MixerState() {
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : chunks)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int TakeChannel() {
    if (!freeChannels.empty()) {
      int c = freeChannels.back();
      freeChannels.pop_back();
      return c;
    }
    if (channels >= Mix_AllocateChannels(-1)) Mix_AllocateChannels(std::max(8, channels * 2));
    return channels++;
  }
  void GiveBack(int channel) {
    Mix_HaltChannel(channel);
    freeChannels.push_back(channel);
  }

  static bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  Mix_Chunk* Chunk(const engine::Clip& clip) {
    if (clip.path.empty()) return nullptr;
    auto it = chunks.find(clip.path);
    if (it != chunks.end()) return it->second;
    std::string path = clip.path[0] == '/' ? clip.path : engine::AssetRoot() + "/" + clip.path;
    if (!Exists(path) && clip.path[0] != '/' && clip.path.rfind("sounds/", 0) != 0)
      path = engine::AssetRoot() + "/sounds/" + clip.path;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) engine::log::Warning("audio: cannot load " + path + ": " + Mix_GetError());
    chunks[clip.path] = chunk;
    return chunk;
  }
};

namespace {

class SdlSource final : public engine::AudioSource {
 public:
  SdlSource(std::shared_ptr<MixerState> mixer) : mixer_(std::move(mixer)), channel_(mixer_->TakeChannel()) {
    Mix_Volume(channel_, MIX_MAX_VOLUME);
  }
  ~SdlSource() override { mixer_->GiveBack(channel_); }

  void SetVolume(float v) override {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
  }
  float Volume() const override { return volume_; }
  void Play() override {
    Mix_HaltChannel(channel_);
    Mix_Chunk* chunk = clip ? mixer_->Chunk(*clip) : nullptr;
    if (!chunk) return;
    Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayChannel(channel_, chunk, loop ? -1 : 0) < 0)
      engine::log::Warning(std::string("audio: cannot play ") + clip->path + ": " + Mix_GetError());
  }
  void Pause() override { Mix_Pause(channel_); }
  void Resume() override { Mix_Resume(channel_); }
  void Stop() override { Mix_HaltChannel(channel_); }
  // A paused source is not playing, as the game's sound code expects.
  bool IsPlaying() const override { return Mix_Playing(channel_) != 0 && Mix_Paused(channel_) == 0; }

 private:
  std::shared_ptr<MixerState> mixer_;
  int channel_;
  float volume_ = 1;
};

}  // namespace

SdlAudioDevice::SdlAudioDevice(std::shared_ptr<MixerState> mixer) : mixer_(std::move(mixer)) {}
SdlAudioDevice::~SdlAudioDevice() = default;

std::unique_ptr<engine::AudioSource> SdlAudioDevice::CreateSource(const std::string&) {
  return std::make_unique<SdlSource>(mixer_);
}

std::unique_ptr<engine::AudioDevice> OpenAudioDevice() {
  static bool loggedSilent = false;
  auto silent = [](const std::string& why) -> std::unique_ptr<engine::AudioDevice> {
    if (!loggedSilent) {
      loggedSilent = true;
      engine::log::Warning("audio: no output device (" + why + "): sounds are silent");
    }
    return std::make_unique<engine::SilentAudioDevice>();
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::string why = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silent(why);
  }
  auto state = std::make_shared<MixerState>();
  Mix_AllocateChannels(16);
  return std::make_unique<SdlAudioDevice>(std::move(state));
}

}  // namespace app
