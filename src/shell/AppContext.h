#pragma once
// One client of the game: what the program would otherwise keep process-wide, created by
// the boot code for one engine and handed by reference to what needs it. Two contexts on
// two engines are two clients that share nothing, as two engines already are.
//
// The services that are components live on the engine's persistent root and are owned by
// that tree, like every node; the context only points at them. A service fills its place
// when it is created for a context and empties it when its node goes, so a place reads
// null before its service exists and after it is gone.
//
// Keep the context alive longer than its engine: the front ends destroy the engine first,
// and components still reach their context while their nodes are freed.
#include <memory>

#include "state/Wallet.h"

namespace engine {
class Engine;
}
namespace online {
class MatchMirror;
}
namespace Halvorn_Notification_Module {
class FirebaseNotificationManager;
}

class AdManager;
class AIHandler;
class AudioManager;
class ChatHandler;
class DeveloperHelper;
class EffectsHandler;
class ExpertHint;
class ExpertReviewScreen;
class GameManager;
class GameplayUIManager;
class RemotePicture;
class ReplayScreen;
class RestAPIManager;
class Share;
class SocialLogin;
class ToastManager;
class SocketController;
class TablePresenter;
class TurnManager;
class UIManager;

class AppContext {
 public:
  explicit AppContext(engine::Engine& engine) : engine_(engine) {}
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  engine::Engine& Engine() const { return engine_; }

  // The debug-only panel of developer actions.
  DeveloperHelper* developerPanel = nullptr;
  // The backend's REST interface.
  RestAPIManager* rest = nullptr;
  // The event channel to the game server.
  SocketController* socket = nullptr;
  // Advertisements.
  AdManager* ads = nullptr;
  // The invitation's share sheet.
  Share* share = nullptr;
  // Push notifications.
  Halvorn_Notification_Module::FirebaseNotificationManager* push = nullptr;
  // Sign-in with a Google or Apple account.
  SocialLogin* socialLogin = nullptr;
  // The four sound channels.
  AudioManager* audio = nullptr;
  // The short notice at the bottom of the screen.
  ToastManager* toasts = nullptr;
  // Pictures named by an address, with their disk cache (created on first use).
  RemotePicture* pictures = nullptr;
  // The menus, while the menu scene is up.
  UIManager* menus = nullptr;

  // The parts of the match scene while it is loaded; each empties its place as it goes.
  struct MatchScene {
    GameManager* game = nullptr;
    TurnManager* turns = nullptr;
    GameplayUIManager* screen = nullptr;
    TablePresenter* table = nullptr;
    AIHandler* ai = nullptr;
    ChatHandler* chat = nullptr;
    EffectsHandler* effects = nullptr;
    ExpertHint* hint = nullptr;
    ExpertReviewScreen* review = nullptr;
    ReplayScreen* replay = nullptr;
  } match;
  // The socket handlers' view of the match scene, installed with the match scene.
  std::shared_ptr<online::MatchMirror> matchMirror;

  // The signed-in player's coins and the stake of the online match in progress.
  Wallet wallet;

 private:
  engine::Engine& engine_;
};
