/*
 * Keeps the scene tree and takes nodes out of it in two phases. A parent owns its children through
 * shared pointers, while parent_ is a plain back pointer kept in step by Adopt() and Detach().
 * Destroy() detaches a subtree, marks it destroyed and normally hands it to a free list, whose
 * Flush() lets go of it later, so pointers held by running code outlast the call. Positions and
 * scales are stored relative to the parent and worked out by walking up the tree.
 */
#include "engine/Node.h"

#include <algorithm>

namespace engine {
namespace {
// Per thread, never shared: it only names which engine's list a node outside every scene
// tree goes to. The Engine sets and restores it.
thread_local FreeList* tCurrentFreeList = nullptr;
}  // namespace

FreeList* CurrentFreeList() { return tCurrentFreeList; }
void SetCurrentFreeList(FreeList* list) { tCurrentFreeList = list; }

std::size_t FreeList::Flush() {
  // Freeing may run destructors that destroy more nodes; loop until quiet.
  std::size_t freed = 0;
  while (!nodes_.empty()) {
    // Destructors that destroy more nodes add to nodes_, not to the batch being freed.
    auto batch = std::move(nodes_);
    nodes_.clear();
    freed += batch.size();
    batch.clear();
  }
  return freed;
}

Node::Node(std::string n) : name(std::move(n)) {}
Node::~Node() = default;

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return !destroyed_;
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

void Node::Adopt(std::shared_ptr<Node> child, int index) {
  child->parent_ = this;
  if (index < 0 || index >= static_cast<int>(children_.size()))
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
}

std::shared_ptr<Node> Node::Detach() {
  // Taken first, because the erase below may drop the last other reference. The node must already
  // be owned by a shared_ptr.
  auto self = shared_from_this();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::shared_ptr<Node>& c) { return c.get() == this; }),
                   siblings.end());
    parent_ = nullptr;
  }
  return self;
}

std::shared_ptr<Node> Node::SetParent(Node* parent, int index) {
  auto self = Detach();
  // With a null parent the returned pointer may be the only owner left.
  if (parent) parent->Adopt(self, index);
  return self;
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  Node* p = parent_;
  auto self = Detach();
  // The index counts without this node: moving A to 1 in A, B, C gives B, A, C.
  p->Adopt(std::move(self), index);
}

Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    const Node* next = nullptr;
    // The first child with the name is taken, with no return to a later namesake if the rest of
    // the path fails.
    for (auto& c : cur->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::FindByKey(std::string_view k) const {
  for (auto& c : children_) {
    if (c->key == k) return c.get();
    if (auto* f = c->FindByKey(k)) return f;
  }
  return nullptr;
}

Node* Node::FindByName(std::string_view n) const {
  for (auto& c : children_) {
    if (c->name == n) return c.get();
    if (auto* f = c->FindByName(n)) return f;
  }
  return nullptr;
}

void Node::MarkDestroyed() {
  if (destroyed_) return;
  // Set before the callbacks, so a Destroy() made on this node from one of them returns at once.
  destroyed_ = true;
  for (auto& c : components_) c->OnDestroy();
  OnDestroyed();
  for (auto& ch : children_) ch->MarkDestroyed();
}

void Node::Destroy() {
  if (destroyed_) return;
  // Found before Detach() clears parent_, the only way up to the root's list.
  Node* root = Root();
  FreeList* list = root->freeList_ ? root->freeList_ : CurrentFreeList();
  auto self = Detach();
  MarkDestroyed();
  if (list)
    list->Keep(std::move(self));
  else if (root != this)
    root->orphans_.push_back(std::move(self));
  // else a root that nothing frees: whoever created it holds it.
}

void Node::DestroyChildren() {
  // Each Destroy() erases from children_, so the walk needs its own copy.
  auto copy = children_;
  for (auto& c : copy) c->Destroy();
}

float Node::PixelsPerUnit() const {
  for (const Node* n = this; n; n = n->parent_)
    if (n->pixelsPerUnit > 0) return n->pixelsPerUnit;
  return 1.0f;
}

Vec2 Node::WorldScale() const {
  Vec2 s = localScale;
  for (const Node* n = parent_; n; n = n->parent_) s = {s.x * n->localScale.x, s.y * n->localScale.y};
  return s;
}

Vec2 Node::WorldPosition() const {
  if (!parent_) return localPosition;
  Vec2 ps = parent_->WorldScale();
  Vec2 pp = parent_->WorldPosition();
  // A parent at x 10 with scale 2 and a local x of 3 give 10 + 3 * 2 = 16.
  return {pp.x + localPosition.x * ps.x, pp.y + localPosition.y * ps.y};
}

void Node::SetWorldPosition(Vec2 p) {
  if (!parent_) {
    localPosition = p;
    return;
  }
  Vec2 ps = parent_->WorldScale();
  Vec2 pp = parent_->WorldPosition();
  // The reverse of WorldPosition(): (16 - 10) / 2 = 3. An axis with zero scale gets 0 instead of a
  // division by zero.
  localPosition = {ps.x != 0 ? (p.x - pp.x) / ps.x : 0, ps.y != 0 ? (p.y - pp.y) / ps.y : 0};
}

Vec2 Node::PixelCentre() const { return WorldPosition() * PixelsPerUnit(); }

Vec2 Node::PixelSize() const {
  Vec2 s = WorldScale();
  float ppu = PixelsPerUnit();
  return {size.x * s.x * ppu, size.y * s.y * ppu};
}

}  // namespace engine
