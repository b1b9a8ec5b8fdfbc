#include "state/State.h"

#include <string_view>

#include "configuration/GameLibrary.h"
#include "configuration/HalvornExtensions.h"
#include "engine/Engine.h"
#include "state/Wallet.h"

namespace {
engine::Preferences& Prefs() { return engine::Engine::Get().Prefs(); }

std::function<GameLibrary*()>& SessionKeysConfiguration() {
  static std::function<GameLibrary*()> library;
  return library;
}

// Session keys are registered at each write so that a sign-out erases them.
void RegisterSessionKey(const char* key) {
  auto& source = SessionKeysConfiguration();
  if (GameLibrary* library = source ? source() : nullptr)
    HalvornExtensions::AddIfNotAvailable(library->keysToBeDeleted, std::string(key));
}
}  // namespace

void SessionKeys::SetConfiguration(std::function<GameLibrary*()> library) {
  SessionKeysConfiguration() = std::move(library);
}

GameScene GameState::CurrentScene() {
  auto* eng = engine::Engine::Current();
  if (!eng) return GameScene::None;
  const std::string& name = eng->Scenes().ActiveName();
  if (name == SceneName::GameInit) return GameScene::Init;
  if (name == SceneName::UI) return GameScene::UI_Scene;
  if (name == SceneName::Game) return GameScene::GamePlay;
  return GameScene::None;
}

// Every localized text asks for the language: it is read once and kept until a write to
// these preferences (or other preferences) could have changed it.
GameLanguage PlayerState::gameLanguage() {
  struct Kept {
    std::uint64_t serial = 0, writes = 0;
    int value = 0;
  };
  thread_local Kept kept;
  const engine::Preferences& prefs = Prefs();
  if (kept.serial != prefs.Serial() || kept.writes != prefs.Writes()) {
    kept = {prefs.Serial(), prefs.Writes(), prefs.GetInt(SavePointsKey::GameLanguage, 0)};
    // A write between the two reads of the count makes the next call read again.
    if (kept.writes != prefs.Writes()) kept.serial = 0;
  }
  return static_cast<GameLanguage>(kept.value);
}
void PlayerState::SetGameLanguage(GameLanguage language) {
  Prefs().SetInt(SavePointsKey::GameLanguage, static_cast<int>(language));
}
LoginType PlayerState::loginType() { return static_cast<LoginType>(Prefs().GetInt(SavePointsKey::LoginType, 0)); }
void PlayerState::SetLoginType(LoginType type) {
  Prefs().SetInt(SavePointsKey::LoginType, static_cast<int>(type));
  RegisterSessionKey(SavePointsKey::LoginType);
}
void PlayerState::Reset() {
  Id.clear();
  userName.clear();
  profilePicture.clear();
  avatarId.clear();
  referralCode.clear();
  badge.clear();
  emojis = {};
}

// What a player equipped is the player's, like what was bought: kept under the account's
// own key, so a log-out forgets nothing and another account on the device starts with the
// built-in item. The plain key, a session key erased at sign-out, serves while no account
// is known; an account without a choice of its own yet reads it (what earlier versions
// wrote).
std::string Shop::AccountKey(const char* key) {
  return PlayerState::Id.empty() ? std::string() : std::string(key) + "." + PlayerState::Id;
}
namespace {
std::string Equipped(const char* key) {
  const std::string plain = Prefs().GetString(key, "default");
  const std::string own = Shop::AccountKey(key);
  return own.empty() ? plain : Prefs().GetString(own, plain);
}
void Equip(const char* key, const std::string& value) {
  const std::string own = Shop::AccountKey(key);
  if (!own.empty()) return Prefs().SetString(own, value);
  Prefs().SetString(key, value);
  RegisterSessionKey(key);
}
}  // namespace
std::string Shop::CurrentTheme() { return Equipped(SavePointsKey::CurrentTheme); }
void Shop::SetCurrentTheme(const std::string& value) { Equip(SavePointsKey::CurrentTheme, value); }
std::string Shop::CurrentDeck() { return Equipped(SavePointsKey::CurrentDeck); }
void Shop::SetCurrentDeck(const std::string& value) { Equip(SavePointsKey::CurrentDeck, value); }

bool Settings::IsSoundActive() { return Prefs().GetInt(SavePointsKey::Sound, 1) == 1; }
void Settings::SetIsSoundActive(bool on) { Prefs().SetInt(SavePointsKey::Sound, on ? 1 : 0); }
float Settings::BackgroundVolume() { return Prefs().GetFloat(SavePointsKey::BackgroundVolume, 1); }
void Settings::SetBackgroundVolume(float v) { Prefs().SetFloat(SavePointsKey::BackgroundVolume, v); }
float Settings::EffectsVolume() { return Prefs().GetFloat(SavePointsKey::EffectsVolume, 1); }
void Settings::SetEffectsVolume(float v) { Prefs().SetFloat(SavePointsKey::EffectsVolume, v); }
float Settings::MovementVolume() { return Prefs().GetFloat(SavePointsKey::MovementVolume, 1); }
void Settings::SetMovementVolume(float v) { Prefs().SetFloat(SavePointsKey::MovementVolume, v); }
// The card catalogue reads the same choice for the faces it gives.
static_assert(std::string_view(SavePointsKey::FourColourDeck) == GameLibrary::kFourColourPreference);
bool Settings::IsFourColourDeck() {
  auto* eng = engine::Engine::Current();
  return eng && eng->Prefs().GetInt(SavePointsKey::FourColourDeck, 0) == 1;
}
void Settings::SetFourColourDeck(bool on) { Prefs().SetInt(SavePointsKey::FourColourDeck, on ? 1 : 0); }
bool Settings::IsHandSorted() {
  auto* eng = engine::Engine::Current();
  return !eng || eng->Prefs().GetInt(SavePointsKey::SortHand, 1) != 0;
}
void Settings::SetHandSorted(bool on) { Prefs().SetInt(SavePointsKey::SortHand, on ? 1 : 0); }
