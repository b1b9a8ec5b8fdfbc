#pragma once
// The one event channel to the game server. SocketSystem holds the event table and one
// slot per received event; SocketController adds the handlers and the session state.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/socketio/SocketIoClient.h"
#include "online/MatchPorts.h"
#include "online/SocketEvents.h"
#include "online/SocketRefusal.h"
#include "online/TournamentPorts.h"
#include "engine/Tasks.h"
#include "online/responses/match.h"

class SocketSystem : public engine::Component {
 public:
  static constexpr const char* InitSocket_RE = "open";
  static constexpr const char* Disconnect_RE = "disconnect";
#define TQ_DECLARE_CONSTANT(constant, wire, slot, handler, label) static constexpr const char* constant = wire;
  TQ_SOCKET_RECEIVED_EVENTS(TQ_DECLARE_CONSTANT)
#undef TQ_DECLARE_CONSTANT
  static constexpr const char* RandomMatch_SE = "randomMatch";
  static constexpr const char* BidRound_SE = "bidRound";
  static constexpr const char* BidCard_SE = "bidCard";
  static constexpr const char* PlayCard_SE = "playCard";
  static constexpr const char* SelfExit_SE = "selfExit";
  static constexpr const char* RequestStatus_SE = "requestStatus";
  static constexpr const char* Chat_SE = "chat";
  static constexpr const char* GameState_SE = "gameState";
  static constexpr const char* SetLanguage_SE = "setLanguage";
  static constexpr const char* GameWinSuccess_SE = "gameWinSuccess";
  static constexpr const char* ClientSeed_SE = "clientSeed";

  engine::Event<bool> onLogInToSocketServer;
#define TQ_DECLARE_SLOT(constant, wire, slot, handler, label) engine::Event<const std::string&> slot;
  TQ_SOCKET_RECEIVED_EVENTS(TQ_DECLARE_SLOT)
#undef TQ_DECLARE_SLOT

  // Registers a dispatcher per received event with the socket client.
  void SetupEvents();

  void Emit(std::string_view event);
  void Emit(std::string_view event, const nlohmann::ordered_json& body);
  // Sends a body written elsewhere as compact JSON text (the wire records' writers).
  void EmitText(std::string_view event, const std::string& jsonBody);
  // Sends a request record of online/responses (PlayCardRequest, RequestStatusRequest, ...)
  // as its body, written from the record's description with the keys in wire order.
  template <class Request>
    requires requires(const Request& r) { r.ToObject(); }
  void Emit(std::string_view event, const Request& body) {
    Emit(event, body.ToObject());
  }

  // Sends a request the server may refuse. The body gets a fresh "requestId"; the server's
  // refusal carrying it goes to `refused` instead of the general notice. Returns the id.
  std::string Request(std::string_view event, nlohmann::ordered_json body, RefusalHandler refused);
  template <class Record>
    requires requires(const Record& r) { r.ToObject(); }
  std::string Request(std::string_view event, const Record& body, RefusalHandler refused) {
    return Request(event, nlohmann::ordered_json(body.ToObject()), std::move(refused));
  }
  // The handler of the request with this id, taken out: empty when the id is empty, not
  // this client's, or already answered.
  RefusalHandler TakeRefusalHandler(const std::string& requestId);
  // Requests sent whose refusal could still come.
  std::size_t AwaitingAnswer() const { return awaiting_.size(); }

  engine::SocketIoClient* Client() { return client_.get(); }

 protected:
  std::unique_ptr<engine::SocketIoClient> client_;

 private:
  // Most requests are never answered when they succeed: the oldest are let go past this
  // many, and all of them when the channel drops (the server has forgotten them).
  static constexpr std::size_t kMaxAwaiting = 64;
  std::deque<std::pair<std::string, RefusalHandler>> awaiting_;
  unsigned long long nextRequestId_ = 0;
};

class AppContext;

class SocketController : public SocketSystem {
 public:
  // Creates the context's controller under its engine's persistent root. A second one
  // for the same context destroys itself without registering events or connecting, and
  // the first is returned. `config` overrides the socket client's settings (tests); its
  // url defaults to GetSocketURL.
  static SocketController* Create(AppContext& app, engine::SocketIoConfig config = {});
  ~SocketController() override;
  void OnDestroy() override;

  bool SocketLogIn() const { return isSocketLogIn; }
  void SetSocketLogIn(bool value);

  void LogInToSocketServer(bool isLogIn);
  // Sets the handshake header from the stored token and connects (a login after a closed
  // session, or the automatic opening).
  void ConnectWithStoredToken();
  void CloseChannel();
  // Every successful login calls this: after a closed session (loginAfterLogout) it opens
  // the channel again with the new token and clears the flag; otherwise it does nothing.
  void OnLoginSucceeded();

#define TQ_DECLARE_HANDLER(constant, wire, slot, handler, label) void handler(const std::string& data);
  TQ_SOCKET_RECEIVED_EVENTS(TQ_DECLARE_HANDLER)
#undef TQ_DECLARE_HANDLER

  bool isSocketLogIn = false;
  // The start of the match being played, as its own "gameStart" body gave it (read afresh
  // for every match; nothing of an earlier match's start is left in it).
  halvorn::socket::responses::GameStartResponse gameStartResponse;
  bool isTournamentMatchEnd = false;

  // The app went to the background (true) or came back: an online match is kept or
  // given up, matchmaking asks for the state.
  void OnApplicationPause(bool pause);
  // A refused request to play (a queue, a tournament, a friend's challenge): the waiting
  // ends on Home with the server's message. False while no menu is up.
  static bool RefusedMatchmaking(const SocketRefusal& refusal);
  // Where a tournament stands, from its fixture: the fixture screen while it goes on, Home
  // with the outcome once it has a winner.
  void ShowTournamentState(const halvorn::socket::responses::TournamentFixtureResponse& body);

  // Installed by the layers above (see online/MatchPorts.h).
  static inline online::MatchmakingScreens* menus = nullptr;
  static inline online::TournamentScreens* tournaments = nullptr;
  // The screen steps of findMatchStatus and fixtureScreen, waiting for the menus: the later
  // one stops the earlier, which would otherwise still run once the menus are up.
  engine::TaskHandle pendingMatchmakingStep;
  engine::TaskHandle pendingFixtureStep;
  // The player is matching (queued, waiting for a friend, or between tournament matches).
  static inline bool isMatchMaking = false;
  // The interstitial advertisement is up (the boot code installs these for the
  // context's advertising service).
  std::function<bool()> watchingAd;
  std::function<void()> clearWatchingAd;

 private:
  void ShowFixtureOnceInMenu(const halvorn::socket::responses::TournamentFixtureResponse& body);
  void FollowTournamentAfterReturn();
  // Steps that wait for a scene's controllers (the menus, the match) awaiting each scene
  // load; each runs at once when its scene is up already, and goes with this node.
  engine::Task ShowMatchmakingOnceInMenu(halvorn::socket::responses::FindMatchStatusResponse body);
  engine::Task OfferGameRequestOnceInMenu(halvorn::socket::responses::GameRequestResponse body);
  engine::Task RestoreOnceInMatch(halvorn::socket::responses::SelfMatchDetailsResponse body);
  engine::Task ShowFixtureStep(halvorn::socket::responses::TournamentFixtureResponse body);
  engine::Task CheckTournamentOnceInMatch();
  engine::Task ConnectOnceATokenIsStored();
  bool tournamentStateAfterExit_ = false;
  void Enable();
  void Disable();
  void Start();
  void Leave();
  AppContext* app_ = nullptr;
  std::vector<engine::ListenerId> subscriptions_;
  engine::ListenerId pump_ = 0;
  engine::ListenerId pause_ = 0;
};
