#pragma once
// Steps of ending a session that belong to subsystems built on top of the shell (menus,
// sound, social sign-in, the REST client). Each subsystem installs its step when it is
// created; a step that is not installed is skipped.
#include <functional>

struct SessionHooks {
  // The menu's "reconnect at the next login" flag (loginAfterLogout of the screen registry).
  static inline bool loginAfterLogout = false;
  // Menu scene: refresh the "Welcome" screen's language buttons and switch to it.
  static inline std::function<void()> showWelcomeScreen;
  // Menu scene: end matchmaking and switch to "Home".
  static inline std::function<void()> endMatchmakingShowHome;
  // Sound service: back to sound on and full volumes.
  static inline std::function<void()> resetAudio;
  // Social sign-in: sign out of Google.
  static inline std::function<void()> googleSignOut;
  // REST client: drop the cached profile (answer record and "profile.txt").
  static inline std::function<void()> deleteProfileResponse;

  static void Run(const std::function<void()>& step) {
    if (step) step();
  }
};
