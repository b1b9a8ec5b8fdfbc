#include "app/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace app {

std::mutex& SdlSubsystemMutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

// SDL_mixer is opened by the thread that opens the sound output, not linked: with the
// players of every format it brings (FluidSynth and GLib, JACK, Opus, module players)
// it was a dozen shared libraries for the program's start to map and relocate before
// its first frame.
struct MixerLibrary {
  int (*Init)(int) = nullptr;
  void (*Quit)() = nullptr;
  int (*OpenAudio)(int, Uint16, int, int) = nullptr;
  void (*CloseAudio)() = nullptr;
  int (*AllocateChannels)(int) = nullptr;
  int (*HaltChannel)(int) = nullptr;
  void (*FreeChunk)(Mix_Chunk*) = nullptr;
  Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int) = nullptr;
  int (*Volume)(int, int) = nullptr;
  void (*Pause)(int) = nullptr;
  void (*Resume)(int) = nullptr;
  int (*Playing)(int) = nullptr;
  int (*Paused)(int) = nullptr;
  int (*PlayChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;

  // On the opening thread, before anything else uses it; the library stays loaded.
  bool Load(std::string* failure) {
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      *failure = std::string("no SDL_mixer: ") + (why ? why : "not found");
      return false;
    }
    bool all = true;
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn) all = false;
    };
    find(Init, "Mix_Init");
    find(Quit, "Mix_Quit");
    find(OpenAudio, "Mix_OpenAudio");
    find(CloseAudio, "Mix_CloseAudio");
    find(AllocateChannels, "Mix_AllocateChannels");
    find(HaltChannel, "Mix_HaltChannel");
    find(FreeChunk, "Mix_FreeChunk");
    find(LoadWAV_RW, "Mix_LoadWAV_RW");
    find(Volume, "Mix_Volume");
    find(Pause, "Mix_Pause");
    find(Resume, "Mix_Resume");
    find(Playing, "Mix_Playing");
    find(Paused, "Mix_Paused");
    find(PlayChannelTimed, "Mix_PlayChannelTimed");
    if (!all) *failure = "SDL_mixer lacks a function this program calls";
    return all;
  }
};
MixerLibrary mix;

// The open mixer. Shared by the device and every source, so a source that outlives the
// device (the game may keep one in a persistent object) still finds it open.
struct MixerState {
  std::map<std::string, Mix_Chunk*> chunks;  // null: could not be loaded (logged once)
  std::vector<int> freeChannels;
  int channels = 0;

  ~MixerState() {
    mix.HaltChannel(-1);
    for (auto& [path, chunk] : chunks)
      if (chunk) mix.FreeChunk(chunk);
    mix.CloseAudio();
    mix.Quit();
    std::lock_guard<std::mutex> lock(SdlSubsystemMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int TakeChannel() {
    if (!freeChannels.empty()) {
      int c = freeChannels.back();
      freeChannels.pop_back();
      return c;
    }
    if (channels >= mix.AllocateChannels(-1)) mix.AllocateChannels(std::max(8, channels * 2));
    return channels++;
  }
  void GiveBack(int channel) {
    mix.HaltChannel(channel);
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
    Mix_Chunk* chunk = mix.LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (!chunk) engine::log::Warning("audio: cannot load " + path + ": " + SDL_GetError());
    chunks[clip.path] = chunk;
    return chunk;
  }
};

class SdlSource;

}  // namespace

// The opening and its outcome. `state` and, once it is Open, `mixer` are written by the
// opening thread before it publishes the state; everything else is the main thread's.
struct AudioShared {
  enum State { Opening, Open, Failed };
  std::atomic<int> state{Opening};
  std::shared_ptr<MixerState> mixer;
  std::string failure;
  // SDL's audio subsystem is up although no output opened; stopped at the end.
  bool subsystemLeftUp = false;
  std::thread opener;
  std::mutex settledMutex;
  std::condition_variable settled;

  // Main thread.
  bool started = false;  // the opening starts with the first sound asked for
  std::set<SdlSource*> waiting;  // sources asked to play before the mixer opened
  bool failureLogged = false;

  void Start() {
    if (started) return;
    started = true;
    // The thread only touches this object: its owners join it before it goes.
    opener = std::thread([this] { OpenOnThisThread(); });
  }

  MixerState* Mixer() const { return state.load(std::memory_order_acquire) == Open ? mixer.get() : nullptr; }

  void OpenOnThisThread() {
    int outcome = Failed;
    {
      std::lock_guard<std::mutex> lock(SdlSubsystemMutex());
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) failure = SDL_GetError();
    }
    if (failure.empty() && mix.Load(&failure)) {
      mix.Init(MIX_INIT_OGG);
      if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        failure = SDL_GetError();
        // Stopping the subsystem now would wait on SDL's device watcher while the main
        // thread may be starting its own subsystems: it is stopped at the end instead.
        subsystemLeftUp = true;
      } else {
        mix.AllocateChannels(16);
        mixer = std::make_shared<MixerState>();
        outcome = Open;
      }
    }
    // SDL keeps per-thread data (its error text) that it frees itself only for threads it
    // started.
    SDL_TLSCleanup();
    {
      std::lock_guard<std::mutex> lock(settledMutex);
      state.store(outcome, std::memory_order_release);
    }
    settled.notify_all();
  }

  ~AudioShared() {
    if (opener.joinable()) opener.join();
    if (subsystemLeftUp) {
      if (mix.Quit) mix.Quit();
      std::lock_guard<std::mutex> lock(SdlSubsystemMutex());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
};

namespace {

class SdlSource final : public engine::AudioSource {
 public:
  explicit SdlSource(std::shared_ptr<AudioShared> shared) : shared_(std::move(shared)) { Bind(); }
  ~SdlSource() override {
    shared_->waiting.erase(this);
    if (channel_ >= 0) mixer_->GiveBack(channel_);
  }

  void SetVolume(float v) override {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (Bind()) mix.Volume(channel_, MixVolume());
  }
  float Volume() const override { return volume_; }
  void Play() override {
    shared_->Start();
    if (!Bind()) {
      asked_ = true;
      paused_ = false;
      if (shared_->state.load(std::memory_order_acquire) == AudioShared::Opening) shared_->waiting.insert(this);
      return;
    }
    Start();
  }
  void Pause() override {
    if (!Bind()) {
      if (asked_) paused_ = true;
      return;
    }
    mix.Pause(channel_);
  }
  void Resume() override {
    if (!Bind()) {
      paused_ = false;
      return;
    }
    mix.Resume(channel_);
  }
  void Stop() override {
    if (!Bind()) {
      asked_ = false;
      paused_ = false;
      shared_->waiting.erase(this);
      return;
    }
    mix.HaltChannel(channel_);
  }
  // A paused source is not playing, as the game's sound code expects. Until there is a
  // channel (opening, or no output at all) a source reports what it was asked.
  bool IsPlaying() const override {
    if (channel_ < 0) return asked_ && !paused_;
    return mix.Playing(channel_) != 0 && mix.Paused(channel_) == 0;
  }

  // Takes a channel once the mixer is open, and starts what was asked before that.
  bool Bind() {
    if (channel_ >= 0) return true;
    MixerState* mixer = shared_->Mixer();
    if (!mixer) return false;
    mixer_ = shared_->mixer;
    channel_ = mixer_->TakeChannel();
    mix.Volume(channel_, MixVolume());
    shared_->waiting.erase(this);
    if (asked_) {
      Start();
      if (paused_) mix.Pause(channel_);
    }
    asked_ = paused_ = false;
    return true;
  }

 private:
  int MixVolume() const { return static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f); }
  void Start() {
    mix.HaltChannel(channel_);
    Mix_Chunk* chunk = clip ? mixer_->Chunk(*clip) : nullptr;
    if (!chunk) return;
    mix.Volume(channel_, MixVolume());
    if (mix.PlayChannelTimed(channel_, chunk, loop ? -1 : 0, -1) < 0)
      engine::log::Warning(std::string("audio: cannot play ") + clip->path + ": " + SDL_GetError());
  }

  std::shared_ptr<AudioShared> shared_;
  std::shared_ptr<MixerState> mixer_;
  int channel_ = -1;
  float volume_ = 1;
  bool asked_ = false;   // Play() came before there was a channel
  bool paused_ = false;  // and Pause() after it
};

}  // namespace

SdlAudioDevice::SdlAudioDevice(std::shared_ptr<AudioShared> shared) : shared_(std::move(shared)) {}
SdlAudioDevice::~SdlAudioDevice() = default;

std::unique_ptr<engine::AudioSource> SdlAudioDevice::CreateSource(const std::string&) {
  return std::make_unique<SdlSource>(shared_);
}

void SdlAudioDevice::Poll() {
  const int state = shared_->state.load(std::memory_order_acquire);
  if (state == AudioShared::Opening) return;
  if (state == AudioShared::Failed && !shared_->failureLogged) {
    shared_->failureLogged = true;
    engine::log::Warning("audio: no output device (" + shared_->failure + "): sounds are silent");
  }
  // Binding removes each source from the list.
  while (!shared_->waiting.empty()) {
    SdlSource* source = *shared_->waiting.begin();
    if (!source->Bind()) shared_->waiting.erase(source);
  }
}

void SdlAudioDevice::WaitUntilSettled() {
  shared_->Start();
  {
    std::unique_lock<std::mutex> lock(shared_->settledMutex);
    shared_->settled.wait(lock, [&] { return shared_->state.load() != AudioShared::Opening; });
  }
  Poll();
}

bool SdlAudioDevice::IsOpen() const { return shared_->state.load() == AudioShared::Open; }
bool SdlAudioDevice::HasFailed() const { return shared_->state.load() == AudioShared::Failed; }

std::unique_ptr<SdlAudioDevice> OpenAudioDevice() {
  return std::make_unique<SdlAudioDevice>(std::make_shared<AudioShared>());
}

}  // namespace app
