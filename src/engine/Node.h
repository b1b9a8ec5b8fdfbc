#pragma once
// The scene tree. The tree owns its nodes (shared ownership is internal); everything else
// holds a Handle, which can tell when its node is gone. Destroy() detaches a node at once
// and frees it at the end of the frame, so walking children while callbacks run is safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color White(float alpha = 1) { return {1, 1, 1, alpha}; }
  friend bool operator==(const Color&, const Color&) = default;
};

class Node;
class Component;

// Nodes destroyed during a frame, kept until the end of that frame. Each Engine owns one and
// its scene roots point at it, so two engines never free each other's nodes.
class FreeList {
 public:
  FreeList() = default;
  FreeList(const FreeList&) = delete;
  FreeList& operator=(const FreeList&) = delete;
  ~FreeList() { Flush(); }
  void Keep(std::shared_ptr<Node> node) { nodes_.push_back(std::move(node)); }
  // Frees what was kept; freeing may destroy more nodes, which are freed too. Returns how
  // many nodes were released.
  std::size_t Flush();
  std::size_t Size() const { return nodes_.size(); }

 private:
  std::vector<std::shared_ptr<Node>> nodes_;
};

// A weak reference to a node (or a subclass) that reads as null once the node is destroyed.
// The typed pointer is worked out once: handles are read every frame, and a lock and a
// dynamic_cast on each read were a large share of a match's frame.
template <typename T = Node>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  explicit Handle(std::weak_ptr<Node> w);
  T* Get() const;
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool Expired() const { return Get() == nullptr; }
  const std::weak_ptr<Node>& Weak() const { return w_; }

 private:
  std::weak_ptr<Node> w_;
  T* p_ = nullptr;
};

class Component {
 public:
  virtual ~Component() = default;
  Node* GetNode() const { return node_; }
  bool enabled = true;
  // Called once when the owning node is destroyed (before it is freed).
  virtual void OnDestroy() {}

 private:
  friend class Node;
  Node* node_ = nullptr;
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  explicit Node(std::string name = {});
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Creates a root node (no parent). Keep the returned pointer alive as the root.
  template <typename T = Node, typename... A>
  static std::shared_ptr<T> CreateRoot(A&&... args) {
    return std::make_shared<T>(std::forward<A>(args)...);
  }
  // Creates a child at the end of the children (or at index).
  template <typename T = Node, typename... A>
  T* AddChild(A&&... args) {
    auto child = std::make_shared<T>(std::forward<A>(args)...);
    T* raw = child.get();
    Adopt(std::move(child), -1);
    return raw;
  }

  std::string name;
  std::string key;     // widget key, looked up by screen and key
  std::string screen;  // set on the root node of a named screen
  std::string tag;     // free-form marker for the code above the engine (e.g. "row")

  Vec2 localPosition;
  Vec2 localScale{1, 1};
  Vec2 size;  // width and height in the units of the node's space, at scale 1
  // Set on the root of a space: 192 for the world (one unit is 192 reference pixels), 1 for
  // a canvas (reference pixels). Children inherit it.
  float pixelsPerUnit = 0;
  int sortingOrder = 0;  // only read on roots: higher draws above and takes taps first

  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active) { active_ = active; }

  Node* Parent() const { return parent_; }
  Node* Root();
  const std::vector<std::shared_ptr<Node>>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  Node* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Moves this node under another parent (null detaches it into a standalone root that the
  // caller must keep alive through the returned pointer). Keeps the world position when asked.
  std::shared_ptr<Node> SetParent(Node* parent, int index = -1);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }

  // "a/b/c" by node names below this node.
  Node* Find(std::string_view path) const;
  // First descendant (depth first, in sibling order) with the given key or name.
  Node* FindByKey(std::string_view k) const;
  Node* FindByName(std::string_view n) const;
  template <typename T>
  T* FindByKeyAs(std::string_view k) const { return dynamic_cast<T*>(FindByKey(k)); }
  // A handle to the first descendant with the key (empty when there is none).
  template <typename T = Node>
  Handle<T> KeyHandle(std::string_view k) const {
    Node* n = FindByKey(k);
    return n ? Handle<T>(n->weak_from_this()) : Handle<T>();
  }

  // Detaches now, frees at the end of the frame. Safe to call twice. The node goes to the
  // free list of its tree's root (a scene root points at its engine's list), else to that
  // of the engine current on this thread; with no engine at all it stays with the root of
  // its tree until that root is freed.
  void Destroy();
  // Makes this (root) node's tree use the given list; the list must outlive the tree.
  void SetFreeList(FreeList* list) { freeList_ = list; }
  bool IsDestroyed() const { return destroyed_; }
  // Destroys every child.
  void DestroyChildren();

  template <typename T = Node>
  Handle<T> GetHandle() { return Handle<T>(weak_from_this()); }

  // Transforms in the node's space units (world units or canvas pixels).
  Vec2 WorldPosition() const;
  void SetWorldPosition(Vec2 p);
  Vec2 WorldScale() const;
  float PixelsPerUnit() const;
  // Centre and size in reference pixels, for drawing and hit tests.
  Vec2 PixelCentre() const;
  Vec2 PixelSize() const;

  // Components: game behaviour attached to a node, freed with it.
  template <typename T, typename... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    static_cast<Component*>(raw)->node_ = this;
    components_.push_back(std::move(c));
    return raw;
  }
  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }

  // Input. A node that takes taps receives Tap() when it is the topmost hit; a node that
  // only blocks (raycastTarget) swallows the tap.
  bool raycastTarget = false;
  virtual bool TakesTaps() const { return false; }
  virtual void Tap() {}
  virtual const char* TypeName() const { return "Node"; }

 protected:
  virtual void OnDestroyed() {}

 private:
  void Adopt(std::shared_ptr<Node> child, int index);
  std::shared_ptr<Node> Detach();
  void MarkDestroyed();

  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyed_ = false;
  FreeList* freeList_ = nullptr;
  // Destroyed descendants kept by a root that no engine frees (see Destroy()).
  std::vector<std::shared_ptr<Node>> orphans_;
};

template <typename T>
Handle<T>::Handle(std::weak_ptr<Node> w) : w_(std::move(w)) {
  if (auto s = w_.lock()) {
    if constexpr (std::is_same_v<T, Node>) {
      p_ = s.get();
    } else {
      p_ = dynamic_cast<T*>(s.get());
    }
  }
}

template <typename T>
T* Handle<T>::Get() const {
  // While the weak reference has not expired the node is alive, so the kept pointer is good.
  if (!p_ || w_.expired() || p_->IsDestroyed()) return nullptr;
  return p_;
}

// The free list of the engine current on this thread (set by the Engine), or null.
FreeList* CurrentFreeList();
void SetCurrentFreeList(FreeList* list);

}  // namespace engine
