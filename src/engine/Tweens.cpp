/*
 * Builds sequences of timed steps and plays them on nodes. The builder calls append tracks, pauses
 * and callbacks to a step list; Play wraps the list in shared state that the manager and the
 * handles both hold. Each Tick advances the live sequences by game or real time and then removes
 * the ended ones. Ending only marks the state and reports the outcome to awaiting tasks, while
 * removal from the active list comes later, so code here has to test alive before using an entry.
 */
#include "engine/Tweens.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Maps progress 0..1 to eased progress. At 0.5 OutQuad gives 0.75, while OutBack gives about 1.09:
// it overshoots the target and then settles back at 1.
double Eased(Ease e, double t) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Ease::OutBack: {
      const double c1 = 1.70158, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
    }
  }
  return t;
}

Vec2 Read(Node& n, Sequence::Prop p) {
  switch (p) {
    case Sequence::Prop::LocalPosition:
      return n.localPosition;
    case Sequence::Prop::WorldPosition:
      return n.WorldPosition();
    case Sequence::Prop::LocalScale:
      return n.localScale;
  }
  return {};
}

void Write(Node& n, Sequence::Prop p, Vec2 v) {
  switch (p) {
    case Sequence::Prop::LocalPosition:
      n.localPosition = v;
      break;
    case Sequence::Prop::WorldPosition:
      n.SetWorldPosition(v);
      break;
    case Sequence::Prop::LocalScale:
      n.localScale = v;
      break;
  }
}
}  // namespace

// The longest part decides: tracks of 0.2 s and 0.5 s make a 0.5 s step, and the shorter one holds
// its target until the step ends.
double Sequence::Step::Duration() const {
  double d = interval;
  for (auto& t : tracks) d = std::max(d, t.duration);
  return d;
}

// The first node added becomes the owner unless one was set before. A join goes into the latest
// step, even one made by Interval or Then; with no step yet it starts one.
Sequence& Sequence::Add(Track t, bool join) {
  if (!hasOwner_ && t.node) {
    owner_ = t.node;
    hasOwner_ = true;
  }
  if (!join || steps_.empty()) steps_.emplace_back();
  steps_.back().tracks.push_back(std::move(t));
  return *this;
}

Sequence& Sequence::Move(Node* n, Vec2 p, double d, Ease e) {
  return Add({n->GetHandle(), Prop::WorldPosition, p, d, e}, false);
}
Sequence& Sequence::MoveLocal(Node* n, Vec2 p, double d, Ease e) {
  return Add({n->GetHandle(), Prop::LocalPosition, p, d, e}, false);
}
Sequence& Sequence::Scale(Node* n, Vec2 s, double d, Ease e) {
  return Add({n->GetHandle(), Prop::LocalScale, s, d, e}, false);
}
Sequence& Sequence::JoinMove(Node* n, Vec2 p, double d, Ease e) {
  return Add({n->GetHandle(), Prop::WorldPosition, p, d, e}, true);
}
Sequence& Sequence::JoinMoveLocal(Node* n, Vec2 p, double d, Ease e) {
  return Add({n->GetHandle(), Prop::LocalPosition, p, d, e}, true);
}
Sequence& Sequence::JoinScale(Node* n, Vec2 s, double d, Ease e) {
  return Add({n->GetHandle(), Prop::LocalScale, s, d, e}, true);
}
Sequence& Sequence::Interval(double seconds) {
  steps_.emplace_back();
  steps_.back().interval = std::max(0.0, seconds);
  return *this;
}
// Runs when the latest step ends, including tracks joined to it afterwards. On an empty sequence
// it makes a zero-length step, so the callback fires on the first advance, not here.
Sequence& Sequence::Then(std::function<void()> fn) {
  if (steps_.empty()) steps_.emplace_back();
  steps_.back().callbacks.push_back(std::move(fn));
  return *this;
}
Sequence& Sequence::OnComplete(std::function<void()> fn) {
  onComplete_.push_back(std::move(fn));
  return *this;
}
// Null removes the owner, but a node track added later would claim the sequence again.
Sequence& Sequence::SetOwner(Node* n) {
  owner_ = n ? n->GetHandle() : Handle<Node>{};
  hasOwner_ = n != nullptr;
  return *this;
}

bool TweenHandle::Playing() const { return s_ && s_->alive; }

EndAwaiter Finished(const TweenHandle& h) {
  // Shares ownership of the whole state while pointing at its end member, so the result outlives
  // the handle and the manager's entry.
  return {h.s_ ? std::shared_ptr<Completion>(h.s_, &h.s_->end) : nullptr};
}

TweenManager::~TweenManager() { KillAll(); }

TweenHandle TweenManager::Play(Sequence seq) {
  auto s = std::make_shared<TweenHandle::State>();
  s->seq = std::move(seq);
  active_.push_back(s);
  return TweenHandle(s);
}

void TweenManager::End(TweenHandle::State& s, Outcome outcome) {
  s.alive = false;
  s.end.Finish(outcome);
}

// Returns true if the sequence was ended here. One without an owner is never dropped.
bool TweenManager::DropIfOwnerGone(TweenHandle::State& s) {
  if (!s.seq.hasOwner_ || !s.seq.owner_.Expired()) return false;
  End(s, Outcome::Cancelled);
  return true;
}

// Time left over from a finished step flows into the next. With steps of 0.3 s and 0.5 s and two
// calls of 0.25 s, the second call finishes step one at 0.5 s and starts step two with 0.2 s, at
// progress 0.4.
void TweenManager::Advance(TweenHandle::State& s, double dt, bool callbacks) {
  auto& steps = s.seq.steps_;
  s.elapsed += dt;
  while (s.alive && s.step < steps.size()) {
    auto& step = steps[s.step];
    if (!s.stepStarted) {
      // Start values are read when the step begins, not when the sequence is built, so a step
      // continues from wherever the node is by then.
      for (auto& t : step.tracks)
        if (auto* n = t.node.Get()) t.start = Read(*n, t.prop);
      s.stepStarted = true;
    }
    const double dur = step.Duration();
    const bool done = s.elapsed >= dur;
    for (auto& t : step.tracks) {
      Node* n = t.node.Get();
      if (!n) continue;
      // A zero duration jumps straight to the target, which also avoids dividing by zero.
      double p = t.duration <= 0 ? 1.0 : std::min(1.0, s.elapsed / t.duration);
      double k = p >= 1.0 ? 1.0 : Eased(t.ease, p);
      Vec2 v{static_cast<float>(t.start.x + (t.target.x - t.start.x) * k),
             static_cast<float>(t.start.y + (t.target.y - t.start.y) * k)};
      // Writes the exact target at the end, free of rounding from the interpolation.
      Write(*n, t.prop, p >= 1.0 ? t.target : v);
    }
    if (!done) return;
    // The step is closed before its callbacks run, so a callback that completes this sequence
    // carries on from the next step and doesn't replay this one.
    s.elapsed -= dur;
    ++s.step;
    s.stepStarted = false;
    if (callbacks) {
      auto cbs = step.callbacks;  // a callback may start tweens and grow active_
      for (auto& cb : cbs) {
        if (cb) cb();
        // A callback that kills its own sequence or destroys the owner ends it here.
        if (s.end.Done() && s.end.Result() == Outcome::Cancelled) return;
        if (DropIfOwnerGone(s)) return;
      }
    }
  }
  if (s.alive && s.step >= steps.size()) {
    if (callbacks) {
      // Copied because a callback may call KillAll, which empties the sequence. The sequence still
      // counts as playing until these have run.
      auto cbs = s.seq.onComplete_;
      for (auto& cb : cbs) {
        if (cb) cb();
        if (s.end.Done() && s.end.Result() == Outcome::Cancelled) return;
        if (DropIfOwnerGone(s)) return;
      }
    }
    End(s, Outcome::Completed);
  }
}

void TweenManager::Tick(double gameDelta, double realDelta) {
  // Works on a copy because callbacks may start sequences, which would disturb the loop; those
  // first move on the next Tick.
  auto snapshot = active_;
  for (auto& s : snapshot) {
    if (!s->alive || DropIfOwnerGone(*s)) continue;
    Advance(*s, s->seq.time_ == TimeKind::Real ? realDelta : gameDelta, true);
  }
  Prune();
}

void TweenManager::Prune() {
  // A stable partition keeps the live sequences in the order they were played, so later writes to
  // the same property still win.
  auto ended = std::stable_partition(active_.begin(), active_.end(), [](auto& s) { return s->alive; });
  // Kept handles keep the state; its steps and callbacks go now.
  for (auto it = ended; it != active_.end(); ++it) (*it)->seq = Sequence{};
  active_.erase(ended, active_.end());
}

void TweenManager::Kill(const TweenHandle& h, bool complete) {
  // Own reference, so the state survives if a callback destroys the handle passed in.
  auto s = h.s_;
  if (!s || !s->alive) return;
  // A step of 1e12 seconds outlasts any realistic sequence, so this runs through all remaining
  // steps and their callbacks at once.
  if (complete && !DropIfOwnerGone(*s)) Advance(*s, 1e12, true);
  if (s->alive) End(*s, complete ? Outcome::Completed : Outcome::Cancelled);
}

// Ends each sequence with a track on n, including its tracks on other nodes. Nodes stay where they
// are and no sequence callbacks run.
int TweenManager::KillTweensOf(Node* n) {
  int killed = 0;
  for (auto& s : active_) {
    if (!s->alive) continue;
    bool moves = false;
    for (auto& step : s->seq.steps_)
      for (auto& t : step.tracks) moves = moves || t.node.Get() == n;
    if (moves) {
      End(*s, Outcome::Cancelled);
      ++killed;
    }
  }
  return killed;
}

// Sequences started by callbacks aren't in the snapshot and keep playing; those dropped for a lost
// owner aren't counted.
int TweenManager::CompleteAll(bool withCallbacks) {
  int count = 0;
  auto snapshot = active_;
  for (auto& s : snapshot) {
    if (!s->alive || DropIfOwnerGone(*s)) continue;
    Advance(*s, 1e12, withCallbacks);
    if (s->alive) End(*s, Outcome::Completed);
    ++count;
  }
  Prune();
  return count;
}

void TweenManager::KillAll() {
  // The list is emptied first, so anything that runs while the states are torn down sees no active
  // sequences.
  auto all = std::move(active_);
  active_.clear();
  for (auto& s : all) {
    if (s->alive) End(*s, Outcome::Cancelled);
    s->seq = Sequence{};
  }
}

// Killed sequences stay in the list until the next prune, so the list's size would be too high.
std::size_t TweenManager::ActiveCount() const {
  return static_cast<std::size_t>(
      std::count_if(active_.begin(), active_.end(), [](auto& s) { return s->alive; }));
}

}  // namespace engine
