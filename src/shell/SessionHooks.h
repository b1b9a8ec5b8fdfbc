#pragma once
// Steps of ending a session (session::EndSession, session/Session.h) that belong to
// subsystems built on top of the shell (menus, social sign-in, the socket channel, the
// REST client). Each subsystem installs its step when it is created; a step that is not
// installed is skipped.
#include <functional>

struct SessionHooks {
  // The menu's "reconnect at the next login" flag (loginAfterLogout of the screen registry).
  static inline bool loginAfterLogout = false;
  // Menu scene: refresh the "Welcome" screen's language buttons and switch to it.
  static inline std::function<void()> showWelcomeScreen;
  // Sound service: back to sound on and full volumes (installed by AudioManager).
  static inline std::function<void()> resetAudio;
  // Social sign-in: sign out of Google.
  static inline std::function<void()> googleSignOut;
  // Socket channel: close it and stop reconnecting (installed by SocketController).
  static inline std::function<void()> closeSocketChannel;
  // REST client: drop the cached profile ("profile.txt") and the signed-out player's
  // answer records (installed by RestAPIManager).
  static inline std::function<void()> deleteProfileResponse;

  static void Run(const std::function<void()>& step) {
    if (step) step();
  }
};
