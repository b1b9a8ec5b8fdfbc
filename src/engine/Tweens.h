#pragma once
// Move and scale animations. A sequence runs on game time unless built with
// `Sequence(TimeKind::Real)`: game sequences freeze at a time scale of 0, real ones do not.
//
// A sequence is a list of steps; each step runs its tracks together, then the next step
// starts. Start values are read when a step begins, not when it is built. Left-over time
// of a frame passes to the next step, and a step that a long frame skips still applies its
// final state and fires its callbacks.
//
// The owner (by default the node of the first track) is checked again after every
// callback, so a long frame that covers several steps behaves as many short frames would:
// once a callback destroys the owner, no later callback and no completion runs. Kill and
// CompleteAll never run a callback of a sequence whose owner is gone.
//
// A task awaits the end of a sequence with `co_await engine::Finished(handle)`, which gives
// Outcome::Completed or Outcome::Cancelled (see Tasks.h for the rules).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Time.h"

namespace engine {

enum class Ease { Linear, OutQuad, InOutQuad, OutBack };

class Sequence {
 public:
  enum class Prop { LocalPosition, WorldPosition, LocalScale };
  struct Track {
    Handle<Node> node;
    Prop prop;
    Vec2 target;
    double duration;
    Ease ease;
    Vec2 start{};
  };
  struct Step {
    std::vector<Track> tracks;
    double interval = 0;  // a pure wait
    std::vector<std::function<void()>> callbacks;
    double Duration() const;
  };

  Sequence() = default;
  explicit Sequence(TimeKind time) : time_(time) {}

  // Starts a new step with this track.
  Sequence& Move(Node* n, Vec2 worldTarget, double duration, Ease e = Ease::OutQuad);
  Sequence& MoveLocal(Node* n, Vec2 localTarget, double duration, Ease e = Ease::OutQuad);
  Sequence& Scale(Node* n, Vec2 target, double duration, Ease e = Ease::OutQuad);
  // Adds a track to the last step, running together with it.
  Sequence& JoinMove(Node* n, Vec2 worldTarget, double duration, Ease e = Ease::OutQuad);
  Sequence& JoinMoveLocal(Node* n, Vec2 localTarget, double duration, Ease e = Ease::OutQuad);
  Sequence& JoinScale(Node* n, Vec2 target, double duration, Ease e = Ease::OutQuad);
  Sequence& Interval(double seconds);
  // Runs when the last step so far ends (a step of its own when nothing is there yet).
  Sequence& Then(std::function<void()> fn);
  Sequence& OnComplete(std::function<void()> fn);
  // The sequence is dropped without completing once this node is gone (default: the
  // node of the first track).
  Sequence& SetOwner(Node* n);
  TimeKind Time() const { return time_; }

 private:
  friend class TweenManager;
  Sequence& Add(Track t, bool join);
  std::vector<Step> steps_;
  std::vector<std::function<void()>> onComplete_;
  Handle<Node> owner_;
  bool hasOwner_ = false;
  TimeKind time_ = TimeKind::Game;
};

class TweenHandle {
 public:
  TweenHandle() = default;
  bool Playing() const;
  explicit operator bool() const { return Playing(); }

  struct State;

 private:
  friend class TweenManager;
  friend EndAwaiter Finished(const TweenHandle& h);
  explicit TweenHandle(std::shared_ptr<State> s) : s_(std::move(s)) {}
  // Kept after the sequence ends so the handle can tell how; the manager drops the
  // sequence's steps and callbacks once it has ended, so this holds no captures.
  std::shared_ptr<State> s_;
};

// `co_await Finished(tween)`: see the comment at the top of this file.
EndAwaiter Finished(const TweenHandle& h);

class TweenManager {
 public:
  TweenManager() = default;
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  TweenHandle Play(Sequence seq);
  // Game sequences advance by gameDelta, real ones by realDelta.
  void Tick(double gameDelta, double realDelta);
  // Stops a tween; when `complete` it first jumps to the end, firing its callbacks.
  void Kill(const TweenHandle& h, bool complete = false);
  // Kills every tween that moves this node (without completing).
  int KillTweensOf(Node* n);
  // Runs every tween to its end in order; callbacks fire (once each) only when asked.
  // Returns how many tweens were completed.
  int CompleteAll(bool withCallbacks);
  void KillAll();
  std::size_t ActiveCount() const;

 private:
  void Advance(TweenHandle::State& s, double dt, bool callbacks);
  // True (and the sequence ended as cancelled) once its owner is gone.
  static bool DropIfOwnerGone(TweenHandle::State& s);
  static void End(TweenHandle::State& s, Outcome outcome);
  // Drops ended sequences, and with them the callbacks' captures.
  void Prune();
  std::vector<std::shared_ptr<TweenHandle::State>> active_;
};

struct TweenHandle::State {
  Sequence seq;
  std::size_t step = 0;
  double elapsed = 0;
  bool stepStarted = false;
  bool alive = true;
  Completion end;
};

}  // namespace engine
