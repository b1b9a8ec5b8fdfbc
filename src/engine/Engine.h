#pragma once
// The frame loop and the one place that owns time, tasks, tweens, scenes and the
// platform services. One step:
//   advance time -> deliver input -> deliver finished network work (pumps) -> tasks ->
//   per-frame updates -> tweens -> end-of-frame waits -> scene load -> free destroyed nodes.
// All game logic runs inside Step() on the main thread; network threads only queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Scenes.h"
#include "engine/Services.h"
#include "engine/Tasks.h"
#include "engine/Time.h"
#include "engine/Tweens.h"

namespace engine {

struct Services {
  std::unique_ptr<AudioDevice> audio;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<CredentialStore> credentials;
};

class Engine {
 public:
  // Test services (silent audio, memory preferences and credentials) unless given.
  explicit Engine(std::shared_ptr<TimeSource> source = std::make_shared<SystemTimeSource>(),
                  Services services = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine current on this thread: the one whose Step() (or Scope) is running, else
  // the most recently created one on this thread that is still alive. Nothing about it is
  // shared between threads or between engines: each engine has its own free list of
  // destroyed nodes, and two engines stepped in turn on one thread each see themselves as
  // current inside their own steps.
  static Engine* Current();
  static Engine& Get();

  // Makes an engine current on this thread for a block of code run outside its Step()
  // (setting up a scene, or a test that drives two engines in turn).
  class Scope {
   public:
    explicit Scope(Engine& e);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Engine* saved_;
  };

  // Nodes destroyed during this engine's frame, freed at the very end of Step().
  FreeList& DestroyedNodes() { return freeList_; }

  Clock& GetClock() { return clock_; }
  Scheduler& Tasks() { return tasks_; }
  TweenManager& Tweens() { return tweens_; }
  SceneManager& Scenes() { return scenes_; }
  AudioDevice& Audio() { return *services_.audio; }
  Preferences& Prefs() { return *services_.prefs; }
  CredentialStore& Credentials() { return *services_.credentials; }
  void SetAudio(std::unique_ptr<AudioDevice> a) { services_.audio = std::move(a); }

  // Work run once per frame after input, such as draining a network client's queue.
  ListenerId AddPump(std::function<void()> fn) { return pumps_.Add(std::move(fn)); }
  void RemovePump(ListenerId id) { pumps_.Remove(id); }
  // Per-frame update with the game delta; dropped once the owner node is gone (an empty
  // owner keeps it until removed).
  ListenerId AddUpdate(Handle<Node> owner, std::function<void(double)> fn);
  void RemoveUpdate(ListenerId id);
  // Input from the front end, delivered at the start of the next step.
  void PostInput(std::function<void()> fn) { input_.push_back(std::move(fn)); }

  void Step();
  std::uint64_t FrameCount() const { return clock_.FrameCount(); }

  // Application pause (true) and resume (false), as a phone reports going to the
  // background and back.
  Event<bool> applicationPause;
  void SetApplicationPaused(bool paused) { applicationPause.Invoke(paused); }

  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Root nodes to draw and hit-test, highest sortingOrder last.
  std::vector<Node*> RenderRoots() const;

 private:
  struct Update {
    ListenerId id;
    Handle<Node> owner;
    bool owned;
    std::function<void(double)> fn;
    bool alive;
  };
  static void SetScoped(Engine* e);
  // Declared first so that it is freed last: the scene roots point at it.
  FreeList freeList_;
  Clock clock_;
  Scheduler tasks_;
  TweenManager tweens_;
  SceneManager scenes_;
  Services services_;
  Event<> pumps_;
  std::vector<std::shared_ptr<Update>> updates_;
  ListenerId nextUpdate_ = 0;
  std::vector<std::function<void()>> input_;
  bool quitRequested_ = false;
  Engine* previous_ = nullptr;  // the engine created before this one on this thread
};

}  // namespace engine
