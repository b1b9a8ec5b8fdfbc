#pragma once
// Message popups, the rejoin popup, the two loading overlays and the toast. Each is built
// from its template on first use, kept for the whole run, and only shown and hidden after.
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"
#include "shell/PopupOptions.h"

namespace ResourcesPath::UI {
inline constexpr const char* UniversalPopup = "UI/UniversalPopup";
inline constexpr const char* SecondaryUniversalPopup = "UI/SecondaryUniversalPopup";
inline constexpr const char* RejoinPopUp = "UI/RejoinPopUp";
inline constexpr const char* LoadingScreen = "UI/LoadingScreen";
inline constexpr const char* SecondaryLoadingScreen = "UI/SecondaryLoadingScreen";
inline constexpr const char* UniversalToast = "UI/UniversalToast";
}  // namespace ResourcesPath::UI

// Widgets of a popup template, found by key when the popup is created.
class MessagePopUP : public engine::Component {
 public:
  engine::Handle<engine::Text> messageText;
  engine::Handle<engine::Text> messageTextmesh;
  engine::Handle<engine::Button> primaryButton;
  engine::Handle<engine::Button> secondaryButton;
  engine::Handle<engine::Text> primaryButtonText;
  engine::Handle<engine::Text> secondaryButtonText;
  engine::Handle<engine::HorizontalLayout> horizontalLayoutGroup;
  void Bind(engine::Node& root);
};

class Loading : public engine::Component {
 public:
  engine::Handle<engine::Text> loadingText;
  engine::Handle<engine::Node> animationParent;
  engine::Handle<engine::Image> backgroundImage;
  void Bind(engine::Node& root);
};

class Toast : public engine::Component {
 public:
  engine::Handle<engine::Text> messageText;
  engine::Handle<engine::Node> contentHolder;
  void Bind(engine::Node& root);
};

class AppContext;
namespace engine {
class Engine;
}

class ToastManager : public engine::Component {
 public:
  // The context's toast under its engine's persistent root (a later one for the same
  // context destroys itself and the first is returned).
  static ToastManager* Create(AppContext& app);
  ~ToastManager() override;
  void OnDestroy() override;

  void ShowToast(const std::string& message, float timeToHide);
  // Shows `message` on the context's toast; nothing when the context has none.
  static void Show(AppContext& app, const std::string& message, float timeToHide);
  // The toast kept under `engine`'s persistent root, or null: for a service of the whole
  // process that tells the client whose step it runs in.
  static ToastManager* On(engine::Engine& engine);
  engine::Handle<engine::Node> toast;

  // Screen width over height, which picks the toast's resting place.
  static inline float screenAspect = 1080.0f / 1920.0f;

 private:
  void Leave();
  AppContext* app_ = nullptr;
};

// The popup operations are static members of HelperUtil (shell/HelperUtil.h).
namespace Popups {
// The created objects, or null before first use (for tests and the drive mode).
engine::Node* MessagePopup();
engine::Node* SecondaryMessagePopup();
engine::Node* RejoinPopup();
engine::Node* LoadingScreen();
engine::Node* SecondaryLoadingScreen();
}  // namespace Popups
