/*
 * Reads and writes player, shop and sound settings directly in the engine's preferences, with no
 * cached copy, so a getter sees the latest write. Setters for login type, theme and deck also put
 * their key on the game library's deletion list; the other setters do not. Most accessors need a
 * running engine, while the scene query and the two card display options answer with a default
 * when there is none.
 */
#include "shell/State.h"

#include "engine/Engine.h"
#include "shell/GameLibrary.h"
#include "shell/HalvornExtensions.h"
#include "shell/HelperUtil.h"
#include "shell/Wallet.h"

namespace {
engine::Preferences& Prefs() { return engine::Engine::Get().Prefs(); }

// Session keys are registered at each write so that a sign-out erases them.
void RegisterSessionKey(const char* key) {
  // Without a game library there is no list to extend, and only the preference itself is written.
  if (HelperUtil::HasGameLibrary()) HalvornExtensions::AddIfNotAvailable(HelperUtil::GameLibrary().keysToBeDeleted, std::string(key));
}
}  // namespace

// Derived from the active scene's name at each call; a name outside the three known ones gives
// None, as does a missing engine.
GameScene GameState::CurrentScene() {
  auto* eng = engine::Engine::Current();
  if (!eng) return GameScene::None;
  const std::string& name = eng->Scenes().ActiveName();
  if (name == SceneName::GameInit) return GameScene::Init;
  if (name == SceneName::UI) return GameScene::UI_Scene;
  if (name == SceneName::Game) return GameScene::GamePlay;
  return GameScene::None;
}

GameLanguage PlayerState::gameLanguage() {
  // Enums are stored as their integer values and cast back unchecked, so renumbering GameLanguage
  // would change the meaning of saved preferences. A missing entry reads as 0.
  return static_cast<GameLanguage>(Prefs().GetInt(SavePointsKey::GameLanguage, 0));
}
void PlayerState::SetGameLanguage(GameLanguage language) {
  // Not registered as a session key, so the language choice is not tied to the signed-in player.
  Prefs().SetInt(SavePointsKey::GameLanguage, static_cast<int>(language));
}
LoginType PlayerState::loginType() { return static_cast<LoginType>(Prefs().GetInt(SavePointsKey::LoginType, 0)); }
void PlayerState::SetLoginType(LoginType type) {
  Prefs().SetInt(SavePointsKey::LoginType, static_cast<int>(type));
  RegisterSessionKey(SavePointsKey::LoginType);
}
// Clears the player's data in memory, including the wallet; language and login type live in the
// preferences and are not touched here.
void PlayerState::Reset() {
  Id.clear();
  userName.clear();
  profilePicture.clear();
  avatarId.clear();
  referralCode.clear();
  badge.clear();
  emojis = {};
  CurrentWallet().Clear();
}

std::string Shop::CurrentTheme() { return Prefs().GetString(SavePointsKey::CurrentTheme, "default"); }
void Shop::SetCurrentTheme(const std::string& value) {
  Prefs().SetString(SavePointsKey::CurrentTheme, value);
  RegisterSessionKey(SavePointsKey::CurrentTheme);
}
std::string Shop::CurrentDeck() { return Prefs().GetString(SavePointsKey::CurrentDeck, "default"); }
void Shop::SetCurrentDeck(const std::string& value) {
  Prefs().SetString(SavePointsKey::CurrentDeck, value);
  RegisterSessionKey(SavePointsKey::CurrentDeck);
}

// Sound counts as on when nothing is stored; a stored value other than 1 means off.
bool Settings::IsSoundActive() { return Prefs().GetInt(SavePointsKey::Sound, 1) == 1; }
void Settings::SetIsSoundActive(bool on) { Prefs().SetInt(SavePointsKey::Sound, on ? 1 : 0); }
float Settings::BackgroundVolume() { return Prefs().GetFloat(SavePointsKey::BackgroundVolume, 1); }
void Settings::SetBackgroundVolume(float v) { Prefs().SetFloat(SavePointsKey::BackgroundVolume, v); }
float Settings::EffectsVolume() { return Prefs().GetFloat(SavePointsKey::EffectsVolume, 1); }
void Settings::SetEffectsVolume(float v) { Prefs().SetFloat(SavePointsKey::EffectsVolume, v); }
float Settings::MovementVolume() { return Prefs().GetFloat(SavePointsKey::MovementVolume, 1); }
void Settings::SetMovementVolume(float v) { Prefs().SetFloat(SavePointsKey::MovementVolume, v); }
// Asks for the engine without requiring one, and is off both then and by default.
bool Settings::IsFourColourDeck() {
  auto* eng = engine::Engine::Current();
  return eng && eng->Prefs().GetInt(SavePointsKey::FourColourDeck, 0) == 1;
}
void Settings::SetFourColourDeck(bool on) { Prefs().SetInt(SavePointsKey::FourColourDeck, on ? 1 : 0); }
bool Settings::IsHandSorted() {
  auto* eng = engine::Engine::Current();
  // The opposite default: sorted without an engine, without an entry, and for any stored value
  // except 0.
  return !eng || eng->Prefs().GetInt(SavePointsKey::SortHand, 1) != 0;
}
void Settings::SetHandSorted(bool on) { Prefs().SetInt(SavePointsKey::SortHand, on ? 1 : 0); }
