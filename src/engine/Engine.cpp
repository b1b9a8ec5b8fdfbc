/*
 * Drives a frame and keeps track of which engine is current on a thread. Engines made on one
 * thread form a chain from the newest back through previous_, and a Scope overrides that choice
 * while it lives. The thread's node free list is switched along with the current engine, so nodes
 * destroyed outside a scene tree land with the right one. Step() opens such a Scope and runs its
 * stages in a fixed order.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Log.h"

namespace engine {
namespace {
// Per thread: an engine made current by Step() or a Scope, and the newest engine created on
// this thread (older ones are reached through Engine::previous_).
thread_local Engine* tScoped = nullptr;
thread_local Engine* tNewest = nullptr;

void SyncFreeList() {
  Engine* e = Engine::Current();
  SetCurrentFreeList(e ? &e->DestroyedNodes() : nullptr);
}
}  // namespace

Engine::Engine(std::shared_ptr<TimeSource> source, Services services)
    : clock_(std::move(source)), tasks_(clock_), scenes_(&freeList_), services_(std::move(services)) {
  if (!services_.audio) services_.audio = std::make_unique<SilentAudioDevice>();
  if (!services_.prefs) services_.prefs = std::make_unique<MemoryPreferences>();
  if (!services_.credentials) services_.credentials = std::make_unique<MemoryCredentialStore>();
  previous_ = tNewest;
  tNewest = this;
  SyncFreeList();
}

Engine::~Engine() {
  {
    Scope scope(*this);  // whatever the teardown destroys or asks for is this engine's
    tasks_.StopAll();
    tweens_.KillAll();
    scenes_.UnloadActive();
    if (auto* p = scenes_.PersistentRoot()) p->DestroyChildren();
    freeList_.Flush();
  }
  // Engines need not die in the order they were made: unlink this one wherever it sits.
  if (tNewest == this) {
    tNewest = previous_;
  } else {
    for (Engine* e = tNewest; e; e = e->previous_)
      if (e->previous_ == this) {
        e->previous_ = previous_;
        break;
      }
  }
  if (tScoped == this) tScoped = nullptr;
  SyncFreeList();
}

void Engine::SetScoped(Engine* e) {
  tScoped = e;
  SyncFreeList();
}

Engine::Scope::Scope(Engine& e) : saved_(tScoped) { SetScoped(&e); }
Engine::Scope::~Scope() { SetScoped(saved_); }

Engine* Engine::Current() { return tScoped ? tScoped : tNewest; }

Engine& Engine::Get() {
  Engine* e = Current();
  if (!e) {
    log::Error("no engine is running");
    std::abort();
  }
  return *e;
}

ListenerId Engine::AddUpdate(Handle<Node> owner, std::function<void(double)> fn) {
  // Entries are shared so that the snapshot in Step() sees alive change. Whether there was an
  // owner is noted now, because a null owner later would not tell "never had one" from "node
  // gone".
  auto u = std::make_shared<Update>(
      Update{++nextUpdate_, owner, !owner.Weak().expired(), std::move(fn), true});
  updates_.push_back(u);
  return u->id;
}

void Engine::RemoveUpdate(ListenerId id) {
  // Only marked here, since Step() may be walking the entries; it erases the dead ones afterwards.
  for (auto& u : updates_)
    if (u->id == id) u->alive = false;
}

void Engine::Step() {
  Scope scope(*this);
  clock_.Tick();
  if (!input_.empty()) {
    // Input posted by a handler lands in the emptied queue and waits for the next step.
    auto batch = std::move(input_);
    input_.clear();
    for (auto& fn : batch) fn();
  }
  pumps_.Invoke();
  tasks_.Tick();
  {
    // Updates added by a callback first run in the next frame, and growing updates_ cannot disturb
    // this walk.
    auto snapshot = updates_;
    const double dt = clock_.DeltaTime();
    for (auto& u : snapshot) {
      if (!u->alive) continue;
      if (u->owned) {
        Node* n = u->owner.Get();
        if (!n) {
          u->alive = false;
          continue;
        }
        // An inactive owner only skips the frame; the entry stays.
        if (!n->ActiveInHierarchy()) continue;
      }
      u->fn(dt);
    }
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](auto& u) { return !u->alive; }),
                   updates_.end());
  }
  tweens_.Tick(clock_.DeltaTime(), clock_.UnscaledDeltaTime());
  tasks_.EndOfFrame();
  scenes_.ApplyPending();
  freeList_.Flush();
}

std::vector<Node*> Engine::RenderRoots() const {
  std::vector<Node*> roots;
  auto add = [&](Node* parent) {
    if (!parent) return;
    for (auto& c : parent->Children()) roots.push_back(c.get());
  };
  add(scenes_.ActiveRoot());
  add(scenes_.PersistentRoot());
  // Equal orders keep the active scene's nodes before the persistent ones.
  std::stable_sort(roots.begin(), roots.end(), [](Node* a, Node* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

}  // namespace engine
