// The SDL2_mixer audio device on SDL's dummy output (no sound card needed), and its
// silent fallback. The device opens on a thread of its own; the tests wait for it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/SdlAudio.h"
#include "engine/Assets.h"

namespace {

// A mono 16-bit WAV of `seconds` of a quiet square wave.
void WriteWav(const std::string& path, double seconds) {
  const std::uint32_t rate = 22050;
  const std::uint32_t samples = static_cast<std::uint32_t>(rate * seconds);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + samples * 2);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i / 50) % 2 ? 2000 : -2000));
}

struct AudioAssets {
  std::string root = ::testing::TempDir() + "/audio_assets_" + std::to_string(::getpid());
  std::string saved = engine::AssetRoot();
  AudioAssets() {
    std::filesystem::create_directories(root + "/sounds");
    WriteWav(root + "/sounds/long.wav", 5);
    engine::SetAssetRoot(root);
  }
  ~AudioAssets() {
    engine::SetAssetRoot(saved);
    std::filesystem::remove_all(root);
  }
};

}  // namespace

TEST(SdlAudioTest, SourcesPlayPauseResumeAndStopOnTheirOwnChannels) {
  AudioAssets assets;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto device = app::OpenAudioDevice();
  device->WaitUntilSettled();
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(device->IsOpen()) << "the dummy output should open";

  auto music = device->CreateSource("music");
  auto effects = device->CreateSource("effects");
  music->clip = engine::AssetClip("sounds/long.wav");
  music->loop = true;
  music->SetVolume(1.7f);
  EXPECT_FLOAT_EQ(music->Volume(), 1.0f);
  music->Play();
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FALSE(effects->IsPlaying());  // a channel of its own

  effects->clip = engine::AssetClip("long.wav");  // a bare name is looked up under sounds/
  effects->Play();
  EXPECT_TRUE(effects->IsPlaying());
  music->Pause();
  EXPECT_FALSE(music->IsPlaying());  // paused is not playing
  EXPECT_TRUE(effects->IsPlaying());
  music->Resume();
  EXPECT_TRUE(music->IsPlaying());
  effects->Stop();
  EXPECT_FALSE(effects->IsPlaying());
  EXPECT_TRUE(music->IsPlaying());

  // A clip that does not exist plays nothing and breaks nothing.
  effects->clip = engine::AssetClip("sounds/missing.wav");
  effects->Play();
  EXPECT_FALSE(effects->IsPlaying());
  effects->clip = nullptr;
  effects->Play();
  EXPECT_FALSE(effects->IsPlaying());

  // Many sources at once each get a channel; freed channels are reused.
  std::vector<std::unique_ptr<engine::AudioSource>> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(device->CreateSource("s"));
    many.back()->clip = engine::AssetClip("sounds/long.wav");
    many.back()->Play();
  }
  for (auto& s : many) EXPECT_TRUE(s->IsPlaying());
  EXPECT_TRUE(music->IsPlaying());
  many.clear();

  // A source kept past its device still works (the mixer closes with the last user).
  device.reset();
  EXPECT_TRUE(music->IsPlaying());
  music->Stop();
  EXPECT_FALSE(music->IsPlaying());
}

TEST(SdlAudioTest, WithoutAnOutputSourcesAreSilentAndRememberWhatTheyWereAsked) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto device = app::OpenAudioDevice();
  auto src = device->CreateSource("effects");
  src->clip = engine::AssetClip("sounds/buttonClick.wav");
  src->loop = true;
  src->Play();  // most likely before the opening has failed: it must not matter
  device->WaitUntilSettled();
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(device->HasFailed());
  EXPECT_TRUE(src->IsPlaying());
  src->Pause();
  EXPECT_FALSE(src->IsPlaying());
  src->Resume();
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
  src->Pause();  // pausing what is not playing leaves it stopped
  src->Resume();
  EXPECT_FALSE(src->IsPlaying());
}

// Music started while the output is still opening (the menu starts it in its first
// frame) plays once the output is open, paused if it was paused meanwhile.
TEST(SdlAudioTest, SoundsAskedForWhileOpeningStartOnceTheOutputIsOpen) {
  AudioAssets assets;
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto device = app::OpenAudioDevice();
  auto music = device->CreateSource("music");
  auto effects = device->CreateSource("effects");
  music->clip = engine::AssetClip("sounds/long.wav");
  music->loop = true;
  music->SetVolume(0.5f);
  music->Play();
  effects->clip = engine::AssetClip("sounds/long.wav");
  effects->Play();
  effects->Pause();
  device->WaitUntilSettled();
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(device->IsOpen());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FLOAT_EQ(music->Volume(), 0.5f);
  EXPECT_FALSE(effects->IsPlaying());
  effects->Resume();
  EXPECT_TRUE(effects->IsPlaying());
}
