#pragma once
// The shell object: one per process, kept across scene loads. It hosts the deferred calls
// (tasks on its own node, so a scene change never loses one), the screen to open after the
// next menu load, the language broadcast and the way to the configuration asset.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "configuration/Enums.h"
#include "engine/Assets.h"
#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Tasks.h"
#include "shell/PopupOptions.h"

class GameLibrary;

class HelperUtil : public engine::Component {
 public:
  static inline HelperUtil* instance = nullptr;

  // Creates the shell object under the engine's persistent root, unless one is registered
  // already: then the newcomer's node is destroyed and the first instance is returned.
  static HelperUtil* Create(std::shared_ptr<::GameLibrary> library);
  ~HelperUtil() override;
  void OnDestroy() override;

  // The configuration asset of the registered shell object.
  static ::GameLibrary& GameLibrary();
  static bool HasGameLibrary();
  // The same asset shared, for objects that keep it past a reference's reach.
  static std::shared_ptr<::GameLibrary> GameLibraryPtr();

  static inline ScreenToOpen screenToOpen = ScreenToOpen::home;
  static inline engine::Event<GameLanguage> onLanguageUpdate;

  // Pause, resume and rejoin state of the online session.
  bool isReconnecting = false;
  double minimizeDateTime = 0;  // UTC seconds
  double maximizeDateTime = 0;

  static void LoadScene(const std::string& sceneName, std::function<void()> onLoad = nullptr);
  static void ClearPlayerPrefs();
  static void ChangeLanguage();

  // Runs `action` once game time has passed `delay` seconds, polling every 0.02 s; the
  // cancel condition is tested first at every step. The first step runs at once.
  static engine::TaskHandle CallAfterDelay(std::function<void()> action, float delay,
                                           std::function<bool()> cancelCondition = nullptr);
  // Builds the template at `path`; placed at `position` (world) when given, attached to
  // `parent` keeping its world position, scale reset to one unless `overrideScale`.
  static engine::Node* Instantiate(const std::string& path, engine::Node* parent,
                                   std::optional<engine::Vec2> position = std::nullopt,
                                   bool overrideScale = false);
  template <typename T>
  static T* Instantiate(const std::string& path, engine::Node* parent,
                        std::optional<engine::Vec2> position = std::nullopt, bool overrideScale = false) {
    engine::Node* n = Instantiate(path, parent, position, overrideScale);
    if (!n) return nullptr;
    if (auto* t = dynamic_cast<T*>(n)) return t;
    return n->GetComponent<T>();
  }

  // Popups, loading overlays (implemented with the popups).
  static void ShowMessage(const std::string& messageKey, PopupOptions options = {});
  static void ShowSecondaryMessage(const std::string& messageKey, PopupOptions options = {});
  static void HideMessage();
  static void HideSecondaryMessage();
  static void ShowRejoinPopUp(RejoinOptions options);
  static void HideRejoinPopUp();
  static void ShowLoading(LoadingOptions options = {});
  static void HideLoading();
  static void ShowSecondaryLoading(const std::string& loadingTextKey = "loading");
  static void HideSecondaryLoading();
  static bool IsSecondaryLoadingActive();

  static std::string ConvertTimeTo12HourFormat(const std::string& time);
  static std::string CorrectedDateFormat(const std::string& date);

  // Number of deferred calls still waiting (for tests and the simulation's checks).
  static std::size_t PendingDeferredCalls();

 private:
  std::shared_ptr<::GameLibrary> _gameLibrary;
};
