#include "engine/Tasks.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"

namespace engine {
namespace {
// The record whose coroutine is executing right now; awaiters register against it.
thread_local std::shared_ptr<TaskHandle::Record> tCurrent;
}  // namespace

bool TaskHandle::Running() const { return rec_ && rec_->alive; }

void TaskHandle::Stop() {
  const auto& r = rec_;
  if (!r || !r->alive) return;
  r->alive = false;
  if (!r->running && r->h) {
    r->h.destroy();
    r->h = {};
    r->end.Finish(Outcome::Cancelled);
  }
}

void Completion::Finish(Outcome outcome) {
  if (done_) return;
  done_ = true;
  outcome_ = outcome;
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto& w : waiters)
    if (auto rec = w.lock(); rec && rec->h && rec->scheduler) rec->scheduler->MakeReady(rec);
}

EndAwaiter Finished(const TaskHandle& h) {
  return {h.rec_ ? std::shared_ptr<Completion>(h.rec_, &h.rec_->end) : nullptr};
}

Outcome EndAwaiter::await_resume() const noexcept {
  return end && end->Done() ? end->Result() : Outcome::Cancelled;
}

void EndAwaiter::await_suspend(std::coroutine_handle<>) {
  auto rec = tCurrent;
  if (!rec || !rec->scheduler) {
    log::Error("an end was awaited outside a scheduler's task; it will never resume");
    return;
  }
  if (end.get() == &rec->end) {
    log::Error("a task awaited its own end; it resumes as cancelled");
    rec->scheduler->MakeReady(rec);
    return;
  }
  if (!end || end->Done())
    rec->scheduler->MakeReady(rec);
  else
    end->waiters_.push_back(rec);
}

Scheduler::Scheduler(const Clock& clock) : clock_(clock) {}

Scheduler::~Scheduler() { StopAll(); }

void WaitAwaiter::await_suspend(std::coroutine_handle<>) {
  auto rec = tCurrent;
  if (!rec || !rec->scheduler) return;
  Scheduler& s = *rec->scheduler;
  switch (kind) {
    case WaitKind::GameSeconds:
      s.game_.push_back({rec, s.clock_.GameTime() + std::max(0.0, seconds), ++s.seq_});
      break;
    case WaitKind::RealSeconds:
      s.real_.push_back({rec, s.clock_.RealTime() + std::max(0.0, seconds), ++s.seq_});
      break;
    case WaitKind::EndOfFrame:
      s.endOfFrame_.push_back({rec, 0, ++s.seq_});
      break;
    case WaitKind::NextFrame:
      s.nextFrame_.push_back({rec, 0, ++s.seq_});
      break;
  }
}

TaskHandle Scheduler::Start(Handle<Node> owner, Task task) {
  auto rec = std::make_shared<TaskHandle::Record>();
  rec->h = task.Release();
  rec->owner = owner;
  rec->owned = !owner.Weak().expired();
  rec->scheduler = this;
  if (rec->owned && owner.Expired()) {
    Finish(rec);
    return TaskHandle(rec);
  }
  records_.push_back(rec);
  Resume(rec);
  return TaskHandle(rec);
}

void Scheduler::Resume(const std::shared_ptr<TaskHandle::Record>& rec) {
  if (!rec->h) return;
  if (!rec->alive || (rec->owned && rec->owner.Expired())) {
    Finish(rec);
    return;
  }
  auto previous = tCurrent;
  tCurrent = rec;
  rec->running = true;
  rec->h.resume();
  rec->running = false;
  tCurrent = previous;
  if (rec->h && rec->h.promise().error) {
    try {
      std::rethrow_exception(rec->h.promise().error);
    } catch (const std::exception& e) {
      log::Error(std::string("task failed: ") + e.what());
    } catch (...) {
      log::Error("task failed with an unknown exception");
    }
    Finish(rec);
    return;
  }
  if (!rec->alive)
    Finish(rec);
  else if (rec->h.done())
    Finish(rec, Outcome::Completed);
}

void Scheduler::Finish(const std::shared_ptr<TaskHandle::Record>& rec, Outcome outcome) {
  rec->alive = false;
  if (rec->h) {
    rec->h.destroy();
    rec->h = {};
  }
  // After the frame is gone, so that a task resumed by this end finds a consistent world.
  rec->end.Finish(outcome);
}

void Scheduler::MakeReady(const std::shared_ptr<TaskHandle::Record>& rec) {
  ready_.push_back({rec, 0, ++seq_});
}

void Scheduler::RunDue(std::vector<Wait>& list, double now, bool all) {
  if (list.empty()) return;
  // Take what is due now; waits registered while these run belong to a later tick.
  std::vector<Wait> due;
  // A microsecond of slack: frame times summed in floating point land a hair short of a
  // deadline that a whole number of frames should reach.
  auto split = std::stable_partition(list.begin(), list.end(),
                                     [&](const Wait& w) { return !(all || w.deadline <= now + 1e-6); });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(list.end()));
  list.erase(split, list.end());
  std::sort(due.begin(), due.end(), [](const Wait& a, const Wait& b) {
    return a.deadline != b.deadline ? a.deadline < b.deadline : a.seq < b.seq;
  });
  for (auto& w : due) Resume(w.rec);
}

void Scheduler::Tick() {
  Sweep();
  RunDue(nextFrame_, 0, true);
  RunDue(ready_, 0, true);
  RunDue(game_, clock_.GameTime(), false);
  RunDue(real_, clock_.RealTime(), false);
}

void Scheduler::EndOfFrame() {
  RunDue(endOfFrame_, 0, true);
  // What ended in this frame's tween step (or in the waits just run) is awaited now, so a
  // flow goes on in the frame its move ended instead of holding the screen a frame longer.
  RunDue(ready_, 0, true);
}

void Scheduler::Sweep() {
  // Frames of tasks whose owner went away are freed now rather than at their deadline.
  for (auto& r : records_)
    if (r->h && !r->running && (!r->alive || (r->owned && r->owner.Expired()))) Finish(r);
  records_.erase(std::remove_if(records_.begin(), records_.end(), [](auto& r) { return !r->h; }),
                 records_.end());
  auto dead = [](const Wait& w) { return !w.rec->h; };
  for (auto* l : {&game_, &real_, &endOfFrame_, &nextFrame_, &ready_})
    l->erase(std::remove_if(l->begin(), l->end(), dead), l->end());
}

void Scheduler::StopAll() {
  auto records = std::move(records_);
  records_.clear();
  for (auto& r : records) {
    r->alive = false;
    if (!r->running && r->h) Finish(r);
  }
  game_.clear();
  real_.clear();
  endOfFrame_.clear();
  nextFrame_.clear();
  ready_.clear();
}

std::size_t Scheduler::RunningCount() const {
  std::size_t n = 0;
  for (auto& r : records_)
    if (r->alive && r->h && !(r->owned && r->owner.Expired())) ++n;
  return n;
}

}  // namespace engine
