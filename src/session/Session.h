#pragma once
// What the REST client and the socket channel share about the signed-in session: the
// stored access token, and the one routine that ends the session when either channel is
// told the token is no longer accepted.
#include <string>

#include "engine/Tasks.h"

class AppContext;

namespace session {

// The stored access token ("Bearer " + the login answer's token), kept in credential
// storage under the preference key "access-token". Never log it.
inline constexpr const char* kAccessTokenKey = "access-token";
std::string GetAuthToken();
// Stores the token and registers its key as a session key erased at sign-out.
void SetAuthToken(const std::string& token);
// Raised by every SetAuthToken, for a task that waits until a session begins (see
// engine::Signal for the form of the wait).
engine::Signal& TokenStored();

// How the two channels end a session differently; everything else is shared.
struct EndOfSession {
  // The socket hides the primary popup; the REST client leaves it.
  bool hidePrimaryPopup = false;
  // In the match scene, the socket returns to the menu's home screen; the REST client
  // leaves the match scene showing.
  bool leaveMatchScene = false;
};
inline constexpr EndOfSession kRestUnauthorized{.hidePrimaryPopup = false, .leaveMatchScene = false};
inline constexpr EndOfSession kSocketUnauthorized{.hidePrimaryPopup = true, .leaveMatchScene = true};

// Signs the player out everywhere: closes the socket channel, erases the session
// preferences (the token among them), arms the reconnect at the next login, shows the
// welcome screen in the menu, resets sound and player state, signs out of Google for a
// Google login and drops the cached profile. The caller shows its own popup first.
void EndSession(AppContext& app, const EndOfSession& how);

// The player asked to sign out (a log-out or the account's deletion). Until the session
// ends, the game server's refusal of the token is the player's own doing, not an expiry.
void SignOutRequested();
bool IsSignOutRequested();

// Counts the sessions ended in this run: an answer that was asked for in an earlier
// session sees a different number and changes nothing.
unsigned Serial();

}  // namespace session
