#pragma once
// The connectivity watch: a probe every `refreshRateInSeconds` of real time for the whole
// run, raising OnConnected or OnDisconneted only when the answer changes. The shell object
// hosts the probe; the notices the player sees are the Handle* steps below.
#include <functional>
#include <string>

#include "engine/Event.h"
#include "engine/Node.h"

namespace engine {
struct HttpResponse;
}

class InternetConnection {
 public:
  static inline float refreshRateInSeconds = 2;
  // What the last round found. A start knows nothing yet, so its first round is always
  // raised: a start without a network shows the notice at once.
  enum class Reach { unknown, online, networkDown, backendDown };
  static inline Reach reach = Reach::unknown;
  // The backend answered the last probe; false until one has.
  static inline bool isConnected = false;
  // Whether any probe of this run has failed: until one has, a connection is the first of
  // the run, while the menus are still loading the player's data themselves.
  static inline bool anyProbeFailed = false;
  static inline engine::Event<> OnConnected;
  // Spelled as the rest of the client knows it.
  static inline engine::Event<> OnDisconneted;
  // The network works but the backend does not answer.
  static inline engine::Event<> OnBackendUnreachable;

  static constexpr double kProbeTimeoutSeconds = 5;

  // Stores the host and starts the probe loop on it; the loop ends with the host. A
  // second call moves the loop to the new host.
  static void Init(engine::Node* host);

  // One probe: `done(reachable)` later, on the main thread. Unset, a HEAD request goes to
  // ProbeAddress(). Tests set their own.
  static inline std::function<void(std::function<void(bool reachable)> done)> probe;
  // When the backend does not answer: one probe of the network itself. Unset, a HEAD
  // request goes to NetworkProbeAddress(), or none is made when that is empty (and the
  // silence counts as a network that is down). Tests set their own.
  static inline std::function<void(std::function<void(bool reachable)> done)> networkProbe;

  // The backend's base address; read at every probe, so a backend chosen after start is
  // the one probed.
  static std::string ProbeAddress();
  // The configured `internetProbeUrl` (a public site that answers HEAD with 200), empty
  // when none is set or it is the backend itself.
  static std::string NetworkProbeAddress();
  // A probe's answer counts only as a transfer that ended with status 200.
  static bool IsReachable(const engine::HttpResponse& response);

  // Back to the state of a fresh process (tests).
  static void Reset();

  // Starts the watch on the shell object, each change answered by the step below it.
  static void StartWatch();
  // Closes the watch's own notice if it is still the message shown (and, after a loss,
  // the loading screen) and, where a screen waits on the server, asks it again.
  static void HandleConnected();
  // The network's notice, except in a practice match, which needs no network.
  static void HandleDisconnected();
  // The server's notice: the network works but the backend does not answer.
  static void HandleBackendUnreachable();
};

// What the connectivity handlers need of the menus and the socket channel, which are
// built on top of the shell; each installs its part. A part not installed is skipped.
struct ConnectivityHooks {
  static inline std::function<bool()> isMatchMaking;
  // The menu has finished loading the player's data (unset counts as finished).
  static inline std::function<bool()> isDataSetupCompleted;
  // The menu's current screen name.
  static inline std::function<std::string()> currentScreen;
  // Loads the player's profile again (the menu's SetUserProfile).
  static inline std::function<void()> setUserProfile;
  // Asks the game server for the state of the player's game ("gameState").
  static inline std::function<void()> sendGameState;
};
