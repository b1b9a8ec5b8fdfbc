#include "app/Input.h"

#include <functional>

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "services/TextMeshLinkOpener.h"
#include "shell/CanvasShape.h"

namespace app {
namespace {

using engine::Node;
using engine::Vec2;

// Returns true once the topmost hit of the subtree is known (stored in `hit`).
bool HitNode(Node& n, Vec2 p, engine::ScrollView* scroll, Hit& hit) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return false;
  CanvasRect r = NodeRect(n);
  auto* view = dynamic_cast<engine::ScrollView*>(&n);
  if (view) {
    // What a scroll view clips away can neither be seen nor tapped.
    if (!r.Contains(p)) return false;
    scroll = view;
  }
  const auto& children = n.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (HitNode(**it, p, scroll, hit)) return true;
  if ((n.TakesTaps() || n.raycastTarget) && r.Contains(p)) {
    hit.node = &n;
    hit.scroll = scroll;
    return true;
  }
  // A drag on the empty part of a list still scrolls it.
  if (view && !hit.scroll) hit.scroll = view;
  return false;
}

bool HoldsInput(Node& n) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return false;
  if (n.raycastTarget) return true;
  for (auto& c : n.Children())
    if (HoldsInput(*c)) return true;
  return false;
}

// The point of a drag in the node's own units: the nearest space that names its scale.
float UnitsPerCanvasPixel(const Node& n) {
  for (const Node* p = &n; p; p = p->Parent())
    if (p->pixelsPerUnit > 0) return 1.0f / p->pixelsPerUnit;
  return 1.0f;
}

Node* DropTargetAt(Node& n, Vec2 p) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return nullptr;
  if (n.tag == "dropTarget" && NodeRect(n).Contains(p)) return &n;
  for (auto& c : n.Children())
    if (Node* f = DropTargetAt(*c, p)) return f;
  return nullptr;
}

// The last active button, in drawing order, tagged "back" or keyed "back" or "close".
Node* LastWayOut(Node& n) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return nullptr;
  Node* found = n.tag == "back" || n.key == "back" || n.key == "close" ? &n : nullptr;
  for (auto& c : n.Children())
    if (Node* f = LastWayOut(*c)) found = f;
  return found;
}

template <typename T, typename Pred>
void LastActiveOf(Node& n, Pred pred, T*& last) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return;
  if (auto* t = dynamic_cast<T*>(&n); t && pred(*t)) last = t;
  for (auto& c : n.Children()) LastActiveOf<T>(*c, pred, last);
}

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Hit HitTest(const std::vector<Node*>& roots, Vec2 p) {
  Hit hit;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (*it && HitNode(**it, p, nullptr, hit)) return hit;
  return hit;
}

// Visible screens in drawing order.
void VisibleScreens(Node& n, std::vector<Node*>& out) {
  if (!n.ActiveSelf() || n.IsDestroyed()) return;
  if (!n.screen.empty() && engine::ShowsAnything(n)) out.push_back(&n);
  for (auto& c : n.Children()) VisibleScreens(*c, out);
}

// What `find` finds in the topmost visible screen. A screen tagged "tools" (the developer
// panel drawn over everything) is not a screen the player is on and is passed over.
Node* FromTopmostScreen(const std::vector<Node*>& roots, const std::function<Node*(Node&)>& find) {
  std::vector<Node*> screens;
  for (Node* r : roots)
    if (r) VisibleScreens(*r, screens);
  for (auto it = screens.rbegin(); it != screens.rend(); ++it)
    if ((*it)->tag != "tools") return find(**it);
  return nullptr;
}

Node* BackTarget(const std::vector<Node*>& roots) {
  std::vector<Node*> screens;
  for (Node* r : roots)
    if (r) VisibleScreens(*r, screens);
  for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
    Node& screen = **it;
    if (screen.tag == "tools") continue;
    // The way out drawn last is the one on top: a panel open over its screen closes
    // before the screen's own back button goes anywhere.
    if (Node* out = LastWayOut(screen)) return out;
    // A screen that holds the input or covers the canvas ends the search; a small one that
    // only floats over the others is looked through.
    const engine::Vec2 canvas = shell::CurrentCanvasSize();
    const bool covers = screen.size.x >= canvas.x && screen.size.y >= canvas.y;
    if (covers || HoldsInput(screen)) return nullptr;
  }
  return nullptr;
}

Node* SubmitTarget(const std::vector<Node*>& roots) {
  return FromTopmostScreen(roots, [](Node& screen) -> Node* {
    Node* found = nullptr;
    auto walk = [&](auto&& self, Node& n) -> void {
      if (found || !n.ActiveSelf() || n.IsDestroyed()) return;
      if (n.tag == "submit") {
        found = &n;
        return;
      }
      for (auto& c : n.Children()) self(self, *c);
    };
    walk(walk, screen);
    return found;
  });
}

engine::Dropdown* FindExpandedDropdown(const std::vector<Node*>& roots) {
  engine::Dropdown* last = nullptr;
  for (Node* r : roots)
    if (r) LastActiveOf<engine::Dropdown>(*r, [](const engine::Dropdown& d) { return d.expanded; }, last);
  return last;
}

InputRouter::InputRouter(RootsFn roots, PostFn post) : roots_(std::move(roots)), post_(std::move(post)) {}

InputRouter::InputRouter(engine::Engine& eng)
    : InputRouter([&eng] { return eng.RenderRoots(); }, [&eng](std::function<void()> fn) { eng.PostInput(std::move(fn)); }) {}

engine::InputField* InputRouter::Focused() const {
  if (auto* f = focused_.Get(); f && f->focused && f->ActiveInHierarchy()) return f;
  // Focused by a tap, or by game code itself.
  engine::InputField* last = nullptr;
  for (Node* r : roots_())
    if (r) LastActiveOf<engine::InputField>(*r, [](const engine::InputField& f) { return f.focused; }, last);
  focused_ = last ? last->GetHandle<engine::InputField>() : engine::Handle<engine::InputField>();
  return last;
}

int InputRouter::DropdownFirstRow(const engine::Dropdown& d) const {
  if (list_.Get() == &d) return ClampDropdownFirstRow(d, listFirstRow_);
  return ClampDropdownFirstRow(d, d.Value() - 2);
}

void InputRouter::ReleasePress() {
  if (auto* b = dynamic_cast<engine::Button*>(pressed_.Get())) b->pressed = false;
  pressed_ = {};
}

void InputRouter::FocusOnTap(Node* tapped) {
  engine::InputField* f = Focused();
  if (!f || f == tapped) return;
  // A tap anywhere else ends the edit, as the phone's keyboard closes.
  Post([h = f->GetHandle<engine::InputField>()] {
    if (auto* field = h.Get(); field && field->focused) field->EndEdit();
  });
  focused_ = {};
}

void InputRouter::DragSlider(Vec2 p) {
  engine::Slider* s = slider_.Get();
  if (!s) return;
  CanvasRect r = NodeRect(*s);
  float t = r.Width() > 0 ? std::clamp((p.x - r.left) / r.Width(), 0.0f, 1.0f) : 0.0f;
  Post([h = slider_, t] {
    if (auto* sl = h.Get(); sl && sl->interactable) sl->SetNormalized(t);
  });
}

void InputRouter::PointerDown(Vec2 p) {
  ReleasePress();
  mode_ = Mode::None;
  downAt_ = lastAt_ = p;
  std::vector<Node*> roots = roots_();
  Hit hit = HitTest(roots, p);

  engine::Dropdown* open = list_.Get();
  if (!open || !open->expanded || !open->ActiveInHierarchy()) open = FindExpandedDropdown(roots);
  if (open) {
    DropdownList list = LayoutDropdownList(*open, DropdownFirstRow(*open));
    if (list.frame.Contains(p)) {
      list_ = open->GetHandle<engine::Dropdown>();
      listFirstRow_ = list.firstRow;
      listRow_ = list.firstRow + std::clamp(static_cast<int>((list.frame.top - p.y) / list.rowHeight), 0,
                                            std::max(0, list.visibleRows - 1));
      mode_ = Mode::DropdownRow;
      return;
    }
    if (hit.node != open) {
      // An open list is modal: a tap beside it only closes it.
      Post([h = open->GetHandle<engine::Dropdown>()] {
        if (auto* d = h.Get()) d->expanded = false;
      });
      return;
    }
  }

  FocusOnTap(hit.node);
  if (auto* s = dynamic_cast<engine::Slider*>(hit.node); s && s->interactable) {
    slider_ = s->GetHandle<engine::Slider>();
    mode_ = Mode::Slider;
    DragSlider(p);
    return;
  }
  mode_ = Mode::Press;
  scroll_ = hit.scroll ? hit.scroll->GetHandle<engine::ScrollView>() : engine::Handle<engine::ScrollView>();
  drag_ = {};
  if (auto* im = dynamic_cast<engine::Image*>(hit.node); im && im->draggable && im->TakesTaps()) {
    drag_ = im->GetHandle<engine::Image>();
    dragFrom_ = im->localPosition;
    dragScale_ = UnitsPerCanvasPixel(*im);
  }
  if (hit.node) {
    pressed_ = hit.node->GetHandle();
    if (auto* b = dynamic_cast<engine::Button*>(hit.node); b && b->interactable) b->pressed = true;
  }
}

void InputRouter::PointerMove(Vec2 p) {
  switch (mode_) {
    case Mode::Slider:
      DragSlider(p);
      break;
    case Mode::DropdownRow:
      if (Distance(p, downAt_) > kDragThreshold) {
        mode_ = Mode::DropdownScroll;
        listDragFrom_ = listFirstRow_;
      }
      break;
    case Mode::Press:
      if (drag_ && Distance(p, downAt_) > kDragThreshold) {
        // The press picks the picture up: no tap on release, a drop instead.
        ReleasePress();
        mode_ = Mode::Drag;
      } else if (scroll_ && Distance(p, downAt_) > kDragThreshold) {
        // The press turns into a drag of the list: the button under it is not tapped.
        ReleasePress();
        mode_ = Mode::Scroll;
      }
      break;
    default:
      break;
  }
  if (mode_ == Mode::DropdownScroll) {
    // The rows follow the finger: pushing up by one row's height shows the next row.
    if (engine::Dropdown* d = list_.Get(); d && d->expanded) {
      const float rowHeight = LayoutDropdownList(*d, listDragFrom_).rowHeight;
      if (rowHeight > 0) {
        const int rows = static_cast<int>(std::lround((p.y - downAt_.y) / rowHeight));
        listFirstRow_ = ClampDropdownFirstRow(*d, listDragFrom_ + rows);
      }
    }
  }
  if (mode_ == Mode::Drag) {
    const Vec2 to = dragFrom_ + (p - downAt_) * dragScale_;
    Post([h = drag_, to] {
      if (auto* im = h.Get()) im->localPosition = to;
    });
  }
  if (mode_ == Mode::Scroll) {
    if (engine::ScrollView* v = scroll_.Get()) {
      Vec2 range = ScrollRange(*v);
      Vec2 d = p - lastAt_;
      Vec2 delta{range.x > 0 && v->horizontal ? -d.x / range.x : 0, range.y > 0 && v->vertical ? -d.y / range.y : 0};
      if (delta.x != 0 || delta.y != 0)
        Post([h = scroll_, delta] {
          if (auto* sv = h.Get()) sv->SetNormalizedPosition(sv->normalizedPosition + delta);
        });
    }
  }
  lastAt_ = p;
}

void InputRouter::PointerUp(Vec2 p) {
  PointerMove(p);
  Mode mode = mode_;
  mode_ = Mode::None;
  slider_ = {};
  scroll_ = {};
  if (mode == Mode::DropdownScroll) return;
  if (mode == Mode::DropdownRow) {
    engine::Dropdown* d = list_.Get();
    if (!d) return;
    DropdownList list = LayoutDropdownList(*d, DropdownFirstRow(*d));
    int row = listRow_;
    if (row >= list.firstRow && row < list.firstRow + list.visibleRows && list.Row(row).Contains(p))
      Post([h = list_, row] {
        if (auto* dd = h.Get(); dd && dd->expanded) dd->SetValue(row);
      });
    return;
  }
  if (mode == Mode::Drag) {
    Node* drop = nullptr;
    for (Node* r : roots_())
      if (r && !drop) drop = DropTargetAt(*r, p);
    // Back to where it was lifted from either way; a drop on the table is the picture's tap.
    Post([h = drag_, from = dragFrom_, dropped = drop != nullptr] {
      auto* im = h.Get();
      if (!im) return;
      im->localPosition = from;
      if (dropped && im->ActiveInHierarchy() && im->TakesTaps()) im->Tap();
    });
    drag_ = {};
    return;
  }
  drag_ = {};
  if (mode != Mode::Press) return;
  Node* target = pressed_.Get();
  engine::Handle<> handle = pressed_;
  ReleasePress();
  // A release away from the pressed node cancels the tap, as on a phone.
  if (!target || HitTest(roots_(), p).node != target) return;
  // The router may be gone when the step runs the tap: capture nothing of it. A field
  // that the tap focuses, or a list that it opens, is found in the tree afterwards.
  Post([handle, p] {
    Node* n = handle.Get();
    if (!n || !n->ActiveInHierarchy()) return;
    // A rich text with links takes the tap where it landed.
    if (auto* links = n->GetComponent<TextMeshLinkOpener>()) return links->OnTapAt(p);
    if (!n->TakesTaps()) return;
    n->Tap();
  });
}

void InputRouter::Wheel(Vec2 p, float notches) {
  if (notches == 0) return;
  std::vector<Node*> roots = roots_();
  engine::Dropdown* open = list_.Get();
  if (!open || !open->expanded) open = FindExpandedDropdown(roots);
  if (open) {
    DropdownList list = LayoutDropdownList(*open, DropdownFirstRow(*open));
    if (list.frame.Contains(p)) {
      list_ = open->GetHandle<engine::Dropdown>();
      listFirstRow_ = ClampDropdownFirstRow(*open, list.firstRow - static_cast<int>(std::lround(notches)));
    }
    return;
  }
  engine::ScrollView* v = HitTest(roots, p).scroll;
  if (!v) return;
  Vec2 range = ScrollRange(*v);
  Vec2 delta{0, 0};
  if (v->vertical && range.y > 0) delta.y = notches * kWheelStep / range.y;
  else if (v->horizontal && range.x > 0) delta.x = -notches * kWheelStep / range.x;
  else return;
  Post([h = v->GetHandle<engine::ScrollView>(), delta] {
    if (auto* sv = h.Get()) sv->SetNormalizedPosition(sv->normalizedPosition + delta);
  });
}

void InputRouter::TextInput(const std::string& utf8) {
  if (engine::InputField* f = Focused())
    Post([h = f->GetHandle<engine::InputField>(), utf8] {
      if (auto* field = h.Get(); field && field->focused) field->Type(utf8);
    });
}

void InputRouter::Backspace() {
  if (engine::InputField* f = Focused())
    Post([h = f->GetHandle<engine::InputField>()] {
      if (auto* field = h.Get(); field && field->focused) field->Backspace();
    });
}

void InputRouter::Enter() {
  if (engine::InputField* f = Focused()) {
    focused_ = {};
    Post([h = f->GetHandle<engine::InputField>()] {
      if (auto* field = h.Get(); field && field->focused) field->EndEdit();
    });
  }
  // Enter submits the form in front: its button tagged "submit".
  Node* submit = SubmitTarget(roots_());
  if (!submit || !submit->TakesTaps()) return;
  Post([h = submit->GetHandle()] {
    if (Node* n = h.Get(); n && n->ActiveInHierarchy()) n->Tap();
  });
}

void InputRouter::Back() {
  std::vector<Node*> roots = roots_();
  // Back first closes what sits above the screen: an open list, then the keyboard.
  if (engine::Dropdown* open = FindExpandedDropdown(roots)) {
    Post([h = open->GetHandle<engine::Dropdown>()] {
      if (auto* d = h.Get()) d->expanded = false;
    });
    return;
  }
  if (Focused()) {
    Enter();
    return;
  }
  Node* target = BackTarget(roots);
  if (!target || !target->TakesTaps()) return;
  Post([h = target->GetHandle()] {
    if (Node* n = h.Get(); n && n->ActiveInHierarchy()) n->Tap();
  });
}

bool HandleSdlEvent(InputRouter& router, const SDL_Event& e, const CanvasView& view) {
  switch (e.type) {
    case SDL_QUIT:
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
        router.PointerDown(view.ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      router.PointerMove(view.ToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
        router.PointerUp(view.ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEWHEEL: {
      float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      router.Wheel(view.ToCanvas(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)), notches);
      break;
    }
    case SDL_TEXTINPUT:
      router.TextInput(e.text.text);
      break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          if (!e.key.repeat) router.Back();
          break;
        case SDLK_BACKSPACE:
          router.Backspace();
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          if (!e.key.repeat) router.Enter();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace app
