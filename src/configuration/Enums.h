#pragma once
// The session's, the configuration's and the screens' enumerations (the match's own words,
// suits and sides, are gameplay/SuitAndSide.h). The numeric values are part of the wire and
// of the stored preferences, so never renumber them.

// replay: a finished match shown again from the history (nothing is played or sent).
enum class GameMode { none = 0, practice = 1, multiplayer = 2, replay = 3 };

enum class GameType { none = 0, random = 1, playWithFriends = 2, tournament = 3 };

// expert: the search of gameplay/Expert.h, which plays from its own side's knowledge only.
enum class AIDifficultyLevel { easy = 0, medium = 1, hard = 2, expert = 3 };

enum class LoginType { None = 0, guest = 1, google = 2, apple = 3, email = 4 };

// "en" and "sw" on the wire.
enum class GameLanguage { English = 0, Swahili = 1 };

enum class GameScene { None = 0, Init = 1, UI_Scene = 2, GamePlay = 3 };

enum class ScreenToOpen { home = 0, tournamentFixture = 1, tournamentMatchmaking = 2, notification = 3, history = 4 };

enum class UserDetailsType { none = 0, friends = 1, blockedUsers = 2, gameRequests = 3 };

enum class ServerType { None = 0, Local = 1, Staging = 2, Live = 3 };

enum class AdType { none = 0, banner = 1, interstitial = 2, rewarded = 3 };
