#pragma once
// Process-wide records: the active scene, the signed-in player, the current match, the
// equipped shop items and the sound settings. Preference-backed values read and write the
// store on every access; nothing is cached.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "configuration/Enums.h"
#include "configuration/GameMessages.h"

class GameLibrary;

namespace SceneName {
inline constexpr const char* GameInit = "GameInit";
inline constexpr const char* UI = "UI_Scene";
inline constexpr const char* Game = "Game";
// The launch scene holds the forced update check; nothing refers to it by name but boot.
inline constexpr const char* Launch = "Launch";
}  // namespace SceneName

struct GameState {
  // Derived from the active scene's name on every read.
  static GameScene CurrentScene();
};

struct SavePointsKey {
  static constexpr const char* GameLanguage = GameMessages::kLanguagePreference;
  static constexpr const char* LoginType = "loginType";
  static constexpr const char* FirebaseToken = "FirebaseToken";
  static constexpr const char* CurrentTheme = "currentTheme";
  static constexpr const char* CurrentDeck = "currentDeck";
  static constexpr const char* Sound = "sound";
  static constexpr const char* BackgroundVolume = "backgroundVolume";
  static constexpr const char* EffectsVolume = "effectsVolume";
  static constexpr const char* MovementVolume = "movementVolume";
  static constexpr const char* FourColourDeck = "fourColourDeck";
  static constexpr const char* SortHand = "sortHand";
};

// The keys that a sign-out erases are the configuration's `keysToBeDeleted`; the writes
// below that store a session key (the login type, an equipped item while no account is
// known) add theirs to it. The shell object hands its configuration over when it is
// created; until then no key is added.
struct SessionKeys {
  static void SetConfiguration(std::function<GameLibrary*()> library);
};

struct EmojiEntry {
  std::string id;
  std::string imageUrl;
  bool operator==(const EmojiEntry&) const = default;
};

struct PlayerState {
  static inline std::string Id;
  static inline std::string userName;
  static inline std::string profilePicture;
  static inline std::string avatarId;
  static inline std::vector<EmojiEntry> emojis;
  static inline std::string referralCode;
  static inline std::string badge;

  static ::GameLanguage gameLanguage();
  static void SetGameLanguage(::GameLanguage language);
  static ::LoginType loginType();
  // Also registers "loginType" as a session key erased at sign-out.
  static void SetLoginType(::LoginType type);
  // Clears the player's details; the stored language and login type stay (the coins are
  // the client's wallet's, cleared with its session).
  static void Reset();
};

struct GameInfo {
  static inline std::string matchID;
  static inline std::string TournamentID;
  static inline std::string SpectateTournamentId;
  static inline std::string myBadge;
  static inline std::string opponentBadge;
  static inline ::GameMode gameMode = ::GameMode::none;
  static inline ::GameType gameType = ::GameType::none;
  // The coins staked on the current random match (0 for any other).
  static inline int stake = 0;
};

struct Shop {
  // "default" or the picture path of the equipped item.
  static std::string CurrentTheme();
  static void SetCurrentTheme(const std::string& value);
  static std::string CurrentDeck();
  static void SetCurrentDeck(const std::string& value);
  // The preference key of `key` for the signed-in account; empty before one is known.
  static std::string AccountKey(const char* key);
};

struct Settings {
  // On only when the stored value is 1.
  static bool IsSoundActive();
  static void SetIsSoundActive(bool on);
  static float BackgroundVolume();
  static void SetBackgroundVolume(float v);
  static float EffectsVolume();
  static void SetEffectsVolume(float v);
  static float MovementVolume();
  static void SetMovementVolume(float v);
  // Card faces with each suit in its own ink (diamonds blue, clubs green). Off unless the
  // stored value is 1; a display choice of the device, so it stays across sign-out.
  static bool IsFourColourDeck();
  static void SetFourColourDeck(bool on);
  // The hand kept in order of suit and rank. On unless the stored value is 0; a display
  // choice of the device like the one above.
  static bool IsHandSorted();
  static void SetHandSorted(bool on);
};
