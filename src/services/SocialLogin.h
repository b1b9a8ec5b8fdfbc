#pragma once
// Google and Apple sign-in. A phone asks the platform's identity services; this program
// does what a desktop app does with an OpenID provider: it listens on a loopback address
// of its own (127.0.0.1, a port the system picks, one request), opens the provider's
// sign-in page in the system browser with a fresh state and nonce, and takes the ID token
// from the redirect. The backend checks the token's signature, audience, expiry and nonce
// before it trusts the subject; the client only checks that the redirect answers its own
// request (state) and carries its own nonce.
//
// Every way a sign-in can end without a token (cancelled, refused, a browser that does not
// start, no answer in time) announces "socialLoginFailed", and nothing is left waiting.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "configuration/Enums.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/http/HttpClient.h"
#include "engine/http/LoopbackServer.h"
#include "services/WebViewManager.h"

namespace SocialSignIn_Exclusives {

struct LocalPlayerData {
  std::string userID;
  std::string userName;
  std::string imageUrl;
  std::string email;
  LoginType loginType = LoginType::None;
  // The provider's ID token, for the backend login ("idToken"). Never logged.
  std::string idToken;
};

}  // namespace SocialSignIn_Exclusives

namespace identity {

// What an ID token says of itself, read without checking the signature (the backend does
// that): enough to fill the player record and compare the nonce.
struct IdTokenClaims {
  bool readable = false;
  std::string sub, email, name, nonce, aud;
};
IdTokenClaims ReadIdTokenClaims(const std::string& token);

// 32 characters from the system's random source, for state and nonce.
std::string RandomOpaque();
// The decoded fields of a query text ("a=1&b=x%20y").
std::map<std::string, std::string> ParseQuery(const std::string& query);
std::string UrlEncode(const std::string& text);

// One redirect on 127.0.0.1, on the engine's loopback server. Non-blocking: Poll() on the
// main thread does the work.
class LoopbackListener {
 public:
  using Clock = std::function<double()>;  // seconds
  enum class Status { Waiting, Received, TimedOut, Failed };

  LoopbackListener() = default;
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Binds a port the system picks; false when no socket could be made.
  bool Start(double timeoutSeconds, Clock clock = {});
  int Port() const;
  std::string RedirectUri() const;
  // Received once the browser has asked for the redirect path; its query is in `query`.
  // Other paths (a browser's icon request) are answered 404 and waiting goes on.
  Status Poll(std::map<std::string, std::string>* query);
  void Stop();

 private:
  engine::LoopbackServer server_;
  std::optional<std::map<std::string, std::string>> received_;
  double deadline_ = 0;
  Clock clock_;
};

// A browser for runs without a person: it records every page like the recording browser
// and, for a sign-in page of the development identity provider, does what a player would
// do there, pressing "Continue" (or "Cancel", or nothing) itself.
class ConsentingBrowser : public web::RecordingBrowser {
 public:
  enum class Decision { Consent, Cancel, Ignore };
  explicit ConsentingBrowser(Decision decision = Decision::Consent, std::string email = {});
  bool Open(const std::string& url, const std::string& title) override;

  Decision decision;
  std::string email;  // empty: the address the page proposes
};

}  // namespace identity

class AppContext;

class SocialLogin : public engine::Component {
 public:
  using LocalPlayerData = SocialSignIn_Exclusives::LocalPlayerData;

  // The context's social sign-in under its engine's persistent root; later calls for the
  // same context return it. Installs the Google sign-out step of the session's end.
  static SocialLogin* Create(AppContext& app);
  ~SocialLogin() override;
  void OnDestroy() override;

  static constexpr const char* AppleUserIdKey = "AppleUserId";
  static constexpr const char* FailedKey = "socialLoginFailed";
  // How long the browser is given for the player's answer.
  static inline double signInTimeoutSeconds = 180;
  // The listener's clock (tests use a manual one); empty is the steady clock.
  static inline identity::LoopbackListener::Clock clock;

  void SignIn_Google();
  void SignIn_Apple();
  void SignOut_Google();
  bool SignInInProgress() const { return attempt_ != nullptr; }
  // The address of the provider's sign-in page for one attempt.
  static std::string AuthorizeUrl(const std::string& provider, const std::string& redirectUri,
                                  const std::string& state, const std::string& nonce);

  LocalPlayerData localPlayerData;
  engine::Event<const LocalPlayerData&> onSocialSignIn;
  engine::Event<const std::string&> onSocialSignInFailed;

 private:
  struct Attempt;
  void Begin(LoginType type);
  void Step();
  void Finish(const std::map<std::string, std::string>& query);
  void Fail(const std::string& why);
  void Detach();
  AppContext* app_ = nullptr;

  std::unique_ptr<Attempt> attempt_;
  engine::ListenerId pump_ = 0;
  bool signedIn_ = false;
};
