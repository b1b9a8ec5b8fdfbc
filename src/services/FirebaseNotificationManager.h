#pragma once
// Push notifications. The manager sets up the platform's push service once, keeps
// the device token it issues (sent with every login as "deviceToken") and routes the data
// messages that arrive: an administrator notice opens or refreshes the notifications
// screen, a friend's game request goes to the socket layer's game-request handling in the
// menu and becomes a toast in a practice match.
//
// The push service reports from threads of its own; everything it reports is queued and
// handled on the main thread in the frame's pump. A token is stored whatever scene is
// showing (a token dropped outside the menu would leave the backend without one until the
// service happened to issue another).
//
// On this desktop the stand-in backend is the push service (push::StandInPushService):
// the device registers there for a token and long-polls it for messages.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/http/HttpClient.h"

namespace Halvorn::Extensions::FirebaseNotificationModule {

struct FirebaseNotificationConfig {
  // true: the manager belongs to the scene it was made in; false: it is kept across loads.
  bool destroyOnLoad = true;
  // The data entry of a message that carries the payload.
  std::string datakey = "payload";
};

}  // namespace Halvorn::Extensions::FirebaseNotificationModule

namespace halvorn::notification::serializables {

struct NotificationResponse {
  bool admin = false;
};
// An empty or unreadable payload reads as a game request with no fields.
NotificationResponse ReadNotification(const std::string& payload);

}  // namespace halvorn::notification::serializables

// The device's push token, kept in the preferences under "FirebaseToken".
struct FirebaseNotificationInfo {
  static std::string FCM_Token();
  static void SetFCM_Token(const std::string& token);
};

class AppContext;

namespace push {

using MessageData = std::map<std::string, std::string>;

// The platform's push service. Callbacks may come on any thread.
class PushService {
 public:
  virtual ~PushService() = default;
  virtual void RequestPermission(const std::string& permission) = 0;
  // `done` runs once, on a thread of the service's choosing, with whether the service can
  // be used and, when not, why.
  virtual void CheckAvailability(std::function<void(bool available, const std::string& status)> done) = 0;
  virtual void Subscribe(std::function<void(const std::string& token)> onToken,
                         std::function<void(const MessageData& data)> onMessage) = 0;
  // Main thread, every frame once the program is past its launch scene.
  virtual void Pump() {}
  // Set once the service said it can be used: a later manager on the same service does
  // not set it up again. Written on the service's thread.
  std::atomic<bool> dependenciesResolved{false};
};

// For tests: whatever the test delivers, from whatever thread it likes.
class FakePushService : public PushService {
 public:
  void RequestPermission(const std::string& permission) override { permissions.push_back(permission); }
  void CheckAvailability(std::function<void(bool, const std::string&)> done) override;
  void Subscribe(std::function<void(const std::string&)> onToken,
                 std::function<void(const MessageData&)> onMessage) override;
  void DeliverToken(const std::string& token);
  void DeliverMessage(const MessageData& data);

  bool available = true;
  std::vector<std::string> permissions;
  std::atomic<int> subscriptions{0};

 private:
  std::mutex mutex_;
  std::function<void(const std::string&)> onToken_;
  std::function<void(const MessageData&)> onMessage_;
};

// The stand-in backend as the push service: POST api/v1/push/register for a device token
// (offering the one kept from an earlier run), then GET api/v1/push/next with it in
// "x-device-token", one poll after another, on the engine's HTTP client. A backend that
// cannot be reached is asked again after a pause; nothing waits on it.
class StandInPushService : public PushService {
 public:
  // `baseUrl` empty: the configuration's REST address at the first use.
  explicit StandInPushService(std::string baseUrl = {});
  void RequestPermission(const std::string&) override {}
  void CheckAvailability(std::function<void(bool, const std::string&)> done) override;
  void Subscribe(std::function<void(const std::string&)> onToken,
                 std::function<void(const MessageData&)> onMessage) override;
  void Pump() override;

  static inline double retrySeconds = 5;
  static inline double pollSeconds = 40;

 private:
  void Register();
  void Poll();
  void RetryLater();
  std::string Base();

  std::string baseUrl_;
  std::unique_ptr<engine::HttpClient> http_;
  std::mutex mutex_;
  std::function<void(const std::string&)> onToken_;
  std::function<void(const MessageData&)> onMessage_;
  std::string deviceToken_;
  bool busy_ = false;
  double retryAt_ = 0;
};

// Where messages go. The menu and match scenes may install their own handlers; without
// them the handlers below do what those screens do.
struct Routes {
  // UIManager::OnNotificationRecieved and GameplayUIManager::OnNotificationRecieved.
  std::function<void(const std::string& payload)> menuNotification;
  std::function<void(const std::string& payload)> matchNotification;
  // A friend's game request (the boot code sends it to the socket channel's
  // OnGameRequest); none: it is dropped.
  std::function<void(const std::string& payload)> gameRequest;
  // Loads the notification list (SetNotificationData of the notifications screen);
  // without one the list is asked of the backend.
  std::function<void()> setNotificationData;
  // Whether the notifications screen is the current screen.
  std::function<bool()> notificationScreenOpen;
};

// The match's handling of a message: in a practice match a friend's game request is a 3 s
// toast; nothing else.
void OnMatchNotification(AppContext& app, const std::string& payload);

}  // namespace push

namespace Halvorn_Notification_Module {

class FirebaseNotificationManager : public engine::Component {
 public:
  using Config = Halvorn::Extensions::FirebaseNotificationModule::FirebaseNotificationConfig;

  // The context's manager; a later call for the same context destroys its own node and
  // returns the first one.
  static FirebaseNotificationManager* Create(AppContext& app, std::shared_ptr<push::PushService> service,
                                             Config config = {});
  ~FirebaseNotificationManager() override;
  void OnDestroy() override;

  Config firebaseConfig;
  engine::Event<const std::string&> onTokenReceivedCallback;
  engine::Event<const std::string&> onNotificationReceivedCallback;
  push::Routes routes;

  static constexpr const char* permission = "android.permission.POST_NOTIFICATIONS";

  // Main thread: what the service reported.
  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const push::MessageData& data);
  // The menu's handling of a message: a game request goes to the game-request handling;
  // an administrator notice in the first 3 s of the run (the player opened the notice)
  // opens the notifications screen after the menu loads, later it refreshes that screen
  // when it is open.
  void OnMenuNotification(const std::string& payload);

 private:
  void Start();
  void Drain();
  void Detach();
  void LoadNotificationList();

  AppContext* app_ = nullptr;
  std::shared_ptr<push::PushService> service_;
  engine::ListenerId pump_ = 0;
  // Filled on the service's threads, emptied on the main thread.
  struct Inbox {
    std::mutex mutex;
    std::deque<std::function<void(FirebaseNotificationManager&)>> items;
  };
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
};

}  // namespace Halvorn_Notification_Module
