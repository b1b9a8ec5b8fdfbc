#pragma once
// A screen of the menu scene as a class of its own: the widgets it names are members bound
// by type once, when the scene loads, instead of being looked up by two strings at each
// use; OnEnter and OnExit say what it does when it is shown and left; and the navigator
// keeps the way back through the screens opened.
//
//   class LoginScreen : public menus::Screen {
//    public:
//     explicit LoginScreen(UIManager& ui) : Screen(ui, UIGroupName::Login) {}
//     Bound<engine::InputField> email{*this, "email"};
//     Bound<engine::Button> login{*this, "login"};
//     void Wire() override { OnClick(login, [this] { ... }); }
//   };
//
// A binding whose widget the scene lacks is a problem of the scene (UIManager stops the
// program under its strict setting); otherwise it is bound to a spare widget that belongs
// to no scene, so a lenient run goes on and what is written to it is seen by no one.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Node.h"
#include "engine/ScreenRegistry.h"
#include "engine/Widgets.h"

class UIManager;

namespace menus {

class Screen;

class BindingBase {
 public:
  BindingBase(const BindingBase&) = delete;
  BindingBase& operator=(const BindingBase&) = delete;
  const char* Key() const { return key_; }
  engine::WidgetKind Kind() const { return kind_; }

 protected:
  BindingBase(Screen& screen, const char* key, engine::WidgetKind kind);
  virtual ~BindingBase() = default;

 private:
  friend class Screen;
  // Takes the registry's widget; false when the screen holds none of this kind and type.
  virtual bool Take(engine::Node* found) = 0;
  virtual void TakeSpare() = 0;
  const char* key_;
  engine::WidgetKind kind_;
};

// The kind of registry entry a widget type is bound from (a plain node is a display object;
// name WidgetKind::Transform for a layout container).
template <class W>
constexpr engine::WidgetKind KindOf() {
  if constexpr (std::is_same_v<W, engine::Button>) return engine::WidgetKind::Button;
  else if constexpr (std::is_same_v<W, engine::InputField>) return engine::WidgetKind::InputField;
  else if constexpr (std::is_same_v<W, engine::Text>) return engine::WidgetKind::Text;
  else if constexpr (std::is_same_v<W, engine::Dropdown>) return engine::WidgetKind::Dropdown;
  else if constexpr (std::is_same_v<W, engine::Toggle>) return engine::WidgetKind::Toggle;
  else if constexpr (std::is_same_v<W, engine::Image>) return engine::WidgetKind::Image;
  else if constexpr (std::is_same_v<W, engine::Slider>) return engine::WidgetKind::Slider;
  else if constexpr (std::is_same_v<W, engine::ScrollView>) return engine::WidgetKind::ScrollRect;
  else return engine::WidgetKind::GameObject;
}

// One widget of a screen, typed. Read it like a pointer once the scene is loaded.
template <class W>
class Bound final : public BindingBase {
 public:
  Bound(Screen& screen, const char* key, engine::WidgetKind kind = KindOf<W>()) : BindingBase(screen, key, kind) {}
  W* Get() const { return widget_.Get(); }
  W* operator->() const { return Get(); }
  W& operator*() const { return *Get(); }

 private:
  bool Take(engine::Node* found) override {
    auto* w = dynamic_cast<W*>(found);
    if (!w) return false;
    widget_ = w->template GetHandle<W>();
    return true;
  }
  void TakeSpare() override {
    spare_ = engine::Node::CreateRoot<W>();
    widget_ = spare_->template GetHandle<W>();
  }
  engine::Handle<W> widget_;
  std::shared_ptr<W> spare_;
};

class Screen {
 public:
  Screen(UIManager& ui, std::string name) : ui(ui), name_(std::move(name)) {}
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const std::string& Name() const { return name_; }
  // The menus this screen belongs to.
  UIManager& Menus() const { return ui; }
  // Binds every member binding from the registry; what is missing is appended to
  // `problems` ("screen "Login" lacks the button "login"") and bound to a spare.
  void Bind(const engine::ScreenRegistry& registry, std::vector<std::string>& problems);
  const std::vector<BindingBase*>& Bindings() const { return bindings_; }

  // Once, after every screen of the scene is bound: the listeners of its widgets.
  virtual void Wire() {}
  // The screen was shown (OnEnter) or another one replaced it (OnExit). Showing the screen
  // that is already shown is neither.
  virtual void OnEnter() {}
  virtual void OnExit() {}

 protected:
  UIManager& ui;
  // A click of the button runs the click sound, then `action`, while the menus are there.
  void OnClick(const Bound<engine::Button>& button, std::function<void()> action);

 private:
  friend class BindingBase;
  std::string name_;
  std::vector<BindingBase*> bindings_;
};

// The way back through the menu's screens. Each screen shown goes on top; Back returns to
// the one below. A screen shown again that is already on the stack takes the stack back
// down to it, so going back and forth never grows it; a screen where a way starts (Home,
// Welcome) clears what was below.
class Navigator {
 public:
  explicit Navigator(std::vector<std::string> starts) : starts_(std::move(starts)) {}
  void Shown(const std::string& name);
  // The screen Back returns to; empty at the bottom of the stack.
  std::string Below() const;
  std::string Current() const { return stack_.empty() ? std::string() : stack_.back(); }
  const std::vector<std::string>& Stack() const { return stack_; }
  void Clear() { stack_.clear(); }

 private:
  std::vector<std::string> starts_;
  std::vector<std::string> stack_;
};

}  // namespace menus
