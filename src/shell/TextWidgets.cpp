/*
 * Keeps template texts and input placeholders in the player's language and preserves what was
 * typed into an input field. RegisterTemplateComponents ties component names in templates to
 * factories that copy the JSON fields and then start the component. The text components translate
 * once and listen to HelperUtil::onLanguageUpdate to translate again, holding a listener id that
 * OnDestroy gives back. TextMesh_TextUpdater and KeyboardIssueResolver also hook into the engine's
 * frame updates.
 */
#include "shell/TextWidgets.h"

#include <algorithm>
#include <cctype>

#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "engine/Templates.h"
#include "shell/CanvasShape.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace shell {

// With localization off the text keeps what the template gave it; with it on, a key that has no
// value empties the text.
void Localize(engine::Text* text, const std::string& key, bool upper) {
  if (!text || !HelperUtil::HasGameLibrary() || !HelperUtil::GameLibrary().setLocalization) return;
  std::string value =
      HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(std::string());
  // Works byte by byte. The unsigned char parameter matters: a negative char passed to
  // std::toupper would be undefined behaviour.
  if (upper)
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  text->text = std::move(value);
}

namespace {
// A component's field, or `def` when the entry leaves it out or gives another kind.
template <class T>
T Field(const engine::json::Value& fields, std::string_view key, T def) {
  // `def` is the function's own copy and is overwritten only by a successful read, so it doubles
  // as the result.
  if (auto v = fields.Find(key)) engine::json::ReadScalar(*v, def);
  return def;
}
}  // namespace

// Has to run before a template that names these components is instantiated.
void RegisterTemplateComponents() {
  RegisterCanvasLayout();
  using engine::Node;
  using engine::json::Value;
  engine::Templates::RegisterComponent("ExtendedText", [](Node& n, const Value& f) {
    auto* c = n.AddComponent<ExtendedText>();
    c->localizationKey = Field(f, "localizationKey", std::string());
    c->showCapitalLetters = Field(f, "showCapitalLetters", false);
    // Comes after the fields are filled, because Start copies the key and the capitals flag into
    // its listener.
    c->Start();
  });
  engine::Templates::RegisterComponent("LocalizedPlaceholder", [](Node& n, const Value& f) {
    auto* c = n.AddComponent<LocalizedPlaceholder>();
    c->localizationKey = Field(f, "localizationKey", std::string());
    c->Start();
  });
  engine::Templates::RegisterComponent("TextMesh_TextUpdater", [](Node& n, const Value& f) {
    auto* c = n.AddComponent<TextMesh_TextUpdater>();
    c->localizationKey = Field(f, "localizationKey", std::string());
    c->showCapitalLetters = Field(f, "showCapitalLetters", false);
    c->Attach();
  });
  engine::Templates::RegisterComponent("KeyboardIssueResolver", [](Node& n, const Value&) {
    n.AddComponent<KeyboardIssueResolver>()->Attach();
  });
}

}  // namespace shell

void ExtendedText::Start() {
  auto* text = dynamic_cast<engine::Text*>(GetNode());
  // Leaving here also skips the listener, so a text started while localization is off does not
  // follow later language changes.
  if (!text || !HelperUtil::HasGameLibrary() || !HelperUtil::GameLibrary().setLocalization) return;
  shell::Localize(text, localizationKey, showCapitalLetters);
  // The listener gets a handle and copies instead of `this`, so it does not touch the component.
  // Changing localizationKey after Start therefore does not affect it.
  auto handle = text->GetHandle<engine::Text>();
  std::string key = localizationKey;
  bool upper = showCapitalLetters;
  languageListener_ = HelperUtil::onLanguageUpdate.Add([handle, key, upper](GameLanguage) {
    shell::Localize(handle.Get(), key, upper);
  });
}

void ExtendedText::OnDestroy() {
  // An id of 0 means no listener; resetting it below makes a second call harmless.
  if (languageListener_) HelperUtil::onLanguageUpdate.Remove(languageListener_);
  languageListener_ = 0;
}

namespace {
void LocalizePlaceholder(engine::InputField* field, const std::string& key) {
  if (!field) return;
  // Uses the library without checking for it: Start does that check before both the first call and
  // the subscription.
  field->placeholder =
      HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(std::string());
}
}  // namespace

void LocalizedPlaceholder::Start() {
  auto* field = dynamic_cast<engine::InputField*>(GetNode());
  if (!field || !HelperUtil::HasGameLibrary() || !HelperUtil::GameLibrary().setLocalization) return;
  LocalizePlaceholder(field, localizationKey);
  auto handle = field->GetHandle<engine::InputField>();
  std::string key = localizationKey;
  languageListener_ = HelperUtil::onLanguageUpdate.Add([handle, key](GameLanguage) {
    LocalizePlaceholder(handle.Get(), key);
  });
}

void LocalizedPlaceholder::OnDestroy() {
  if (languageListener_) HelperUtil::onLanguageUpdate.Remove(languageListener_);
  languageListener_ = 0;
}

void TextMesh_TextUpdater::Attach() {
  // A text assigned beforehand is kept; otherwise the component's own node is used.
  if (!tmpText) tmpText = GetNode()->GetHandle<engine::Text>();
  auto* eng = engine::Engine::Current();
  if (!eng) return;
  // Becoming active is seen as an update after a frame without one.
  update_ = eng->AddUpdate(GetNode()->GetHandle(), [this](double) {
    const std::uint64_t frame = engine::Engine::Get().FrameCount();
    // Active in frames 10 and 11, 10 + 1 equals 11 and nothing happens; hidden until frame 15, 11
    // + 1 differs from 15 and the text is translated again.
    if (lastActiveFrame_ + 1 != frame) OnEnable();
    lastActiveFrame_ = frame;
  });
  // A node already visible gets its text now instead of waiting for its first update.
  if (GetNode()->ActiveInHierarchy()) {
    OnEnable();
    lastActiveFrame_ = eng->FrameCount() + 1;
  }
}

void TextMesh_TextUpdater::OnEnable() {
  if (!tmpText || !HelperUtil::HasGameLibrary() || !HelperUtil::GameLibrary().setLocalization) return;
  shell::Localize(tmpText.Get(), localizationKey, showCapitalLetters);
  // OnEnable runs at every reappearance, but the listener is added only once; otherwise one
  // language change would translate the same text several times.
  if (languageListener_) return;
  auto handle = tmpText;
  std::string key = localizationKey;
  bool upper = showCapitalLetters;
  languageListener_ = HelperUtil::onLanguageUpdate.Add([handle, key, upper](GameLanguage) {
    shell::Localize(handle.Get(), key, upper);
  });
}

void TextMesh_TextUpdater::OnDestroy() {
  if (languageListener_) HelperUtil::onLanguageUpdate.Remove(languageListener_);
  languageListener_ = 0;
  // The update callback captures `this`, so it must not outlive the component.
  if (auto* eng = engine::Engine::Current(); eng && update_) eng->RemoveUpdate(update_);
}

void KeyboardIssueResolver::Attach() {
  if (!_inputField) _inputField = GetNode()->GetHandle<engine::InputField>();
  auto* field = _inputField.Get();
  auto* eng = engine::Engine::Current();
  if (!field || !eng) return;
  update_ = eng->AddUpdate(field->GetHandle(), [this](double) {
    // Copies the text each frame only while the field accepts input, so the last copy survives
    // once input stops.
    if (auto* f = _inputField.Get(); f && f->acceptsInput) inputText = f->GetText();
  });
  // Text typed in the same frame as the edit ends must not be replaced by last frame's copy.
  field->onValueChanged.Add([this](const std::string& t) {
    if (auto* f = _inputField.Get(); f && f->focused && f->acceptsInput) inputText = t;
  });
  endEdit_ = field->onEndEdit.Add([this](const std::string&) {
    // Puts the remembered text back when editing ends. Setting it without notification keeps the
    // restore from being reported as a new edit.
    if (auto* f = _inputField.Get()) f->SetTextWithoutNotify(inputText);
  });
}

void KeyboardIssueResolver::OnDestroy() {
  if (auto* eng = engine::Engine::Current(); eng && update_) eng->RemoveUpdate(update_);
}
