#pragma once
// User-interface widgets as scene nodes. They hold state and raise listeners; drawing and
// pointer hit tests belong to the front end.
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Event.h"
#include "engine/Node.h"

namespace engine {

struct DropShadow {
  bool enabled = false;
  Vec2 offset{2, -2};
  Color color{0, 0, 0, 0.5f};
};

// Anything that draws: a colour (with alpha) and an optional shadow.
class Graphic : public Node {
 public:
  using Node::Node;
  Color color;
  DropShadow shadow;
};

enum class TextAlign { Left, Center, Right };

class Text : public Graphic {
 public:
  using Graphic::Graphic;
  std::string text;
  float fontSize = 36;
  bool bold = false;
  bool rich = false;  // rich text: <b>, <color=#rrggbb>, line breaks
  TextAlign align = TextAlign::Center;
  const char* TypeName() const override { return rich ? "RichText" : "Text"; }
};

enum class FillMethod { None, Horizontal, Radial };

class Image : public Graphic {
 public:
  using Graphic::Graphic;
  Sprite sprite;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;
  // Fit the picture inside the rectangle keeping its aspect ratio.
  bool preserveAspect = false;
  // Taps on the picture itself (a picture that is picked, not pressed); a button uses
  // onClick instead.
  Event<> onTap;
  // The pointer may carry the picture away; released over a node tagged "dropTarget" the
  // drag counts as a tap, released anywhere else the picture goes back.
  bool draggable = false;

  void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : f > 1 ? 1 : f; }
  bool TakesTaps() const override { return onTap.Count() > 0; }
  void Tap() override { onTap.Invoke(); }
  const char* TypeName() const override { return "Image"; }
};

class Button : public Image {
 public:
  using Image::Image;
  bool interactable = true;
  // The chosen one of a group (a tab, a period, the language): it takes no tap, yet it is
  // drawn at full colour, for a greyed button reads as one that cannot be used.
  bool selected = false;
  Event<> onClick;
  bool pressed = false;  // drawn pressed while the pointer is down on it

  bool TakesTaps() const override { return true; }
  void Tap() override {
    if (interactable) onClick.Invoke();
  }
  const char* TypeName() const override { return "Button"; }
};

class Toggle : public Image {
 public:
  using Image::Image;
  bool interactable = true;
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Invoke(on);
  }
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  bool TakesTaps() const override { return true; }
  void Tap() override {
    if (interactable) SetIsOn(!isOn_);
  }
  const char* TypeName() const override { return "Toggle"; }

 private:
  bool isOn_ = false;
};

class Slider : public Image {
 public:
  using Image::Image;
  float minValue = 0;
  float maxValue = 1;
  bool interactable = true;
  Event<float> onValueChanged;

  float Value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v) { value_ = Clamp(v); }
  // Normalised 0..1 position, as a drag sets it.
  void SetNormalized(float t) { SetValue(minValue + (maxValue - minValue) * t); }
  bool TakesTaps() const override { return interactable; }
  const char* TypeName() const override { return "Slider"; }

 private:
  float Clamp(float v) const { return v < minValue ? minValue : v > maxValue ? maxValue : v; }
  float value_ = 0;
};

enum class ContentType { Standard, Password, Email, Integer };

class InputField : public Image {
 public:
  using Image::Image;
  std::string placeholder;
  int characterLimit = 0;  // 0: no limit (counted in characters, not bytes)
  bool acceptsInput = true;
  bool interactable = true;
  ContentType contentType = ContentType::Standard;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  bool focused = false;

  const std::string& GetText() const { return text_; }
  // Programmatic set; the limit applies and listeners hear the change.
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t) { text_ = Limit(t); }
  // Typing: appends what the limit allows (refused when input is not accepted).
  void Type(const std::string& utf8);
  void Backspace();
  void EndEdit();
  std::string DisplayText() const;  // masked for passwords
  bool TakesTaps() const override { return interactable; }
  void Tap() override {
    if (interactable && acceptsInput) focused = true;
  }
  const char* TypeName() const override { return "InputField"; }

 private:
  std::string Limit(const std::string& t) const;
  std::string text_;
};

class Dropdown : public Image {
 public:
  using Image::Image;
  std::vector<std::string> options;
  bool interactable = true;
  bool expanded = false;  // the option list is open
  Event<int> onValueChanged;

  int Value() const { return value_; }
  void SetValue(int v);
  void SetValueWithoutNotify(int v) { value_ = v; }
  void SetOptions(std::vector<std::string> opts);
  // What the closed drop-down shows: the selected option, or empty.
  std::string Caption() const;
  bool TakesTaps() const override { return interactable; }
  void Tap() override {
    if (interactable) expanded = !expanded;
  }
  const char* TypeName() const override { return "Dropdown"; }

 private:
  int value_ = 0;
};

class ScrollView : public Image {
 public:
  using Image::Image;
  bool vertical = true;
  bool horizontal = false;
  // 0..1 on each axis; y 1 is the top, as in the usual scroll views.
  Vec2 normalizedPosition{0, 1};
  Event<Vec2> onValueChanged;
  // The scrolled child holding the rows; created on first use.
  Node* Content();
  virtual void SetNormalizedPosition(Vec2 p);
  const char* TypeName() const override { return "ScrollView"; }
};

// Lays its active children out left to right, centred vertically.
class HorizontalLayout : public Node {
 public:
  using Node::Node;
  bool enabled = true;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  float spacing = 0;
  bool fitWidth = false;  // grow or shrink own width to the children
  bool reverseArrangement = false;  // right to left
  void Apply();
  const char* TypeName() const override { return "HorizontalLayout"; }
};

// Whether an active screen shows the player anything: a holder whose panels are all closed
// (an overlay's screen while its overlay is hidden) does not.
bool ShowsAnything(const Node& screen);

}  // namespace engine
