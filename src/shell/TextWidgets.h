#pragma once
// Self-localizing texts and the on-screen keyboard fix, attached to widgets by the screen
// definitions ("components": [{"type": "ExtendedText", "localizationKey": "..."}]).
#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "engine/Node.h"
#include "engine/Widgets.h"

// Localizes its text widget when it starts and on every language change.
class ExtendedText : public engine::Component {
 public:
  std::string localizationKey;
  bool showCapitalLetters = false;
  void Start();
  void OnDestroy() override;

 private:
  engine::ListenerId languageListener_ = 0;
};

// Localizes the hint an empty input field shows, and redraws it on every language change.
class LocalizedPlaceholder : public engine::Component {
 public:
  std::string localizationKey;
  void Start();
  void OnDestroy() override;

 private:
  engine::ListenerId languageListener_ = 0;
};

// Localizes a rich-text widget each time it becomes active and on every language change.
class TextMesh_TextUpdater : public engine::Component {
 public:
  bool showCapitalLetters = false;
  std::string localizationKey;
  engine::Handle<engine::Text> tmpText;
  void Attach();
  void OnDestroy() override;

 private:
  void OnEnable();
  engine::ListenerId languageListener_ = 0;
  engine::ListenerId update_ = 0;
  std::uint64_t lastActiveFrame_ = 0;
};

// Keeps what was typed when the on-screen keyboard closes.
class KeyboardIssueResolver : public engine::Component {
 public:
  engine::Handle<engine::InputField> _inputField;
  std::string inputText;
  void Attach();
  void OnDestroy() override;

 private:
  engine::ListenerId update_ = 0;
  engine::ListenerId endEdit_ = 0;
};

namespace shell {
// Sets a text widget to the localized value of `key` (upper-cased when asked), when
// localization is on; otherwise leaves it alone.
void Localize(engine::Text* text, const std::string& key, bool upper);
// Registers the shell's template components with the loader.
void RegisterTemplateComponents();
}  // namespace shell
