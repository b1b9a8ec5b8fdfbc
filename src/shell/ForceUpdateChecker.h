#pragma once
// The version gate of the launch scene: before anything else starts, the backend names
// the current version; a build that differs can only open the store and quit, and a
// backend that cannot be asked properly can only be quit. A device without a network
// skips the check and plays offline.
#include <functional>
#include <memory>
#include <string>

#include <boost/describe.hpp>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "engine/http/HttpClient.h"

class GameLibrary;

namespace ForceUpdate_EXclisives {
struct ForceUpdateInfo {
  std::string androidVersion;
  std::string iosVersion;
};
BOOST_DESCRIBE_STRUCT(ForceUpdateInfo, (), (androidVersion, iosVersion))

struct ForceUpdateResponse {
  bool success = false;
  std::string message;
  ForceUpdateInfo data;
};
BOOST_DESCRIBE_STRUCT(ForceUpdateResponse, (), (success, message, data))
}  // namespace ForceUpdate_EXclisives

class ForceUpdateChecker : public engine::Component {
 public:
  static constexpr const char* kBusyMessage = "Server is busy. Please try again.";
  static constexpr const char* kVersionPath = "api/v1/user/get-version";
  // The store page of this app.
  static constexpr const char* kPackageIdentifier = "com.halvorn.tarquell";

  // Whether the device has a network (the launch scene runs before the REST client is
  // asked); unset means yes.
  static inline std::function<bool()> isReachable;
  // Opens the store address; unset only logs it.
  static inline std::function<void(const std::string& address)> openStore;

  engine::Handle<engine::Node> popUp;
  engine::Handle<engine::Button> updateButton;
  engine::Handle<engine::Text> updateButtonText;
  engine::Handle<engine::Text> messageText;
  std::shared_ptr<GameLibrary> gameLibrary;

  ~ForceUpdateChecker() override;

  std::string forceUpdateUrl() const;
  static std::string StoreAddress();

  // Builds the popup under the scene root and starts the check.
  void Start(engine::Node& sceneRoot);
  void CheckForceUpdate();
  bool IsUpdateAvailable(const std::string& version) const;
  void SetPopUp(const std::string& message, const std::string& updateButtonText, std::function<void()> onClickUpdateButton);

  // What the backend's answer leads to (for the check's own tests).
  void OnAnswer(bool transportOk, const std::string& body);

 private:
  std::string L(const std::string& key) const;
  void Quit();
  std::unique_ptr<engine::HttpClient> http_;
  unsigned long long pump_ = 0;
};
