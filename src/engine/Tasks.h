#pragma once
// Time-stepped tasks as C++20 coroutines:
//
//   engine::Task Blink(engine::Handle<engine::Image> img) {
//     while (true) { co_await engine::WaitSeconds(0.5); ... }
//   }
//   scheduler.Start(owner, Blink(img));
//
// A task's first step runs at once, inside Start(). After that it resumes only in the
// scheduler's tick, in deadline order. A task whose owner node is gone, or that was stopped
// by handle, is never resumed: its frame is destroyed instead. Take coroutine parameters
// by value; references would dangle across a suspension.
//
// Awaiting the end of something (a tween sequence or another task):
//
//   engine::Task SlideInThenAsk(engine::Handle<engine::Node> panel) {
//     auto& eng = engine::Engine::Get();
//     if (co_await engine::Finished(eng.Tweens().Play(SlideIn())) != engine::Outcome::Completed)
//       co_return;                      // the slide was killed or its owner went away
//     auto question = eng.Tasks().Start(panel, AskName(panel));
//     co_await engine::Finished(question);
//     ...
//   }
//
// `co_await engine::Finished(handle)` gives an `Outcome`:
//   Completed  the sequence ran to its end (by time, by Kill(h, true) or by CompleteAll,
//              with or without callbacks), or the task returned;
//   Cancelled  the sequence was killed or dropped because its owner went away, the task was
//              stopped, lost its owner or failed with an exception, or the handle is empty.
// Either way the awaiting task is resumed: it never hangs on something that is gone. The
// awaiting task's own owner is a different matter: when that goes away the awaiting task is
// dropped, never resumed, whatever it was waiting for. Resumption happens in the scheduler's
// tick after the end is known (the next frame's task step at the latest), never inside the
// co_await itself, even when the end is already known; a handle that ended long ago still
// reports how it ended.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

namespace engine {

class Scheduler;
class Completion;

// How an awaited tween sequence or task ended.
enum class Outcome { Completed, Cancelled };

struct EndAwaiter {
  std::shared_ptr<Completion> end;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  Outcome await_resume() const noexcept;
};

class Task {
 public:
  struct promise_type {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    std::exception_ptr error;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Task& operator=(Task&&) = delete;
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    auto h = h_;
    h_ = {};
    return h;
  }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

enum class WaitKind { GameSeconds, RealSeconds, EndOfFrame, NextFrame };

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};

// Waits on game time (frozen by a time scale of 0).
inline WaitAwaiter WaitSeconds(double s) { return {WaitKind::GameSeconds, s}; }
// Waits on real time, whatever the time scale.
inline WaitAwaiter WaitRealSeconds(double s) { return {WaitKind::RealSeconds, s}; }
inline WaitAwaiter WaitTime(TimeKind kind, double s) {
  return {kind == TimeKind::Game ? WaitKind::GameSeconds : WaitKind::RealSeconds, s};
}
inline WaitAwaiter WaitEndOfFrame() { return {WaitKind::EndOfFrame, 0}; }
inline WaitAwaiter WaitNextFrame() { return {WaitKind::NextFrame, 0}; }

class TaskHandle {
 public:
  TaskHandle() = default;
  bool Running() const;
  void Stop();
  explicit operator bool() const { return Running(); }

  struct Record;

 private:
  friend class Scheduler;
  friend EndAwaiter Finished(const TaskHandle& h);
  explicit TaskHandle(std::shared_ptr<Record> r) : rec_(std::move(r)) {}
  // Kept after the task ends so the handle can tell how; the coroutine frame itself is
  // freed when the task ends, so this holds no locals of the task.
  std::shared_ptr<Record> rec_;
};

// The end of a tween sequence or a task, kept by the thing that ends (and so by its handles)
// and told to whoever awaits it.
class Completion {
 public:
  bool Done() const { return done_; }
  Outcome Result() const { return outcome_; }
  // The first call wins; awaiting tasks are queued for their scheduler's next tick.
  void Finish(Outcome outcome);

 private:
  friend struct EndAwaiter;
  bool done_ = false;
  Outcome outcome_ = Outcome::Cancelled;
  std::vector<std::weak_ptr<TaskHandle::Record>> waiters_;
};

// `co_await Finished(task)`: see the comment at the top of this file.
EndAwaiter Finished(const TaskHandle& h);

// A moment that tasks wait for, which may come any number of times (a scene's load, a
// token stored): `co_await signal.Next()` resumes every task waiting when Raise() is next
// called, in the scheduler's tick after it, never inside Raise(). A task that waits for a
// state re-checks it after each raise, and awaits nothing when the state holds already:
//
//   while (!MenusReady()) {
//     auto next = scenes.loaded.Next();
//     if (co_await next != engine::Outcome::Completed) co_return;
//   }
//
// Keep the awaiter in a local as above: g++ 12 miscompiles a co_await of a temporary
// awaiter inside a condition (the program stops on an illegal instruction).
//
// A signal that is destroyed resumes its waiters as Cancelled, so none hangs on it.
class Signal {
 public:
  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() {
    if (next_) next_->Finish(Outcome::Cancelled);
  }
  EndAwaiter Next() {
    if (!next_) next_ = std::make_shared<Completion>();
    return {next_};
  }
  void Raise() {
    if (auto moment = std::move(next_)) moment->Finish(Outcome::Completed);
  }

 private:
  std::shared_ptr<Completion> next_;
};

class Scheduler {
 public:
  explicit Scheduler(const Clock& clock);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // An empty owner means the task belongs to no node and lives until done or stopped.
  TaskHandle Start(Handle<Node> owner, Task task);
  TaskHandle Start(Node* owner, Task task) {
    return Start(owner ? owner->GetHandle() : Handle<Node>{}, std::move(task));
  }

  // Resumes game-time, real-time and next-frame waits that are due.
  void Tick();
  // Resumes end-of-frame waits.
  void EndOfFrame();
  // Destroys every task.
  void StopAll();
  std::size_t RunningCount() const;

 private:
  friend struct WaitAwaiter;
  friend struct EndAwaiter;
  friend class Completion;
  friend class TaskHandle;
  struct Wait {
    std::shared_ptr<TaskHandle::Record> rec;
    double deadline;
    std::uint64_t seq;
  };
  void Resume(const std::shared_ptr<TaskHandle::Record>& rec);
  void Finish(const std::shared_ptr<TaskHandle::Record>& rec, Outcome outcome = Outcome::Cancelled);
  void MakeReady(const std::shared_ptr<TaskHandle::Record>& rec);
  void RunDue(std::vector<Wait>& list, double now, bool all);
  void Sweep();

  const Clock& clock_;
  std::vector<std::shared_ptr<TaskHandle::Record>> records_;
  // ready_: tasks whose awaited sequence or task has ended.
  std::vector<Wait> game_, real_, endOfFrame_, nextFrame_, ready_;
  std::uint64_t seq_ = 0;
};

struct TaskHandle::Record {
  Task::Handle h;
  Handle<Node> owner;
  bool owned = false;
  bool alive = true;
  bool running = false;
  Scheduler* scheduler = nullptr;
  Completion end;
};

}  // namespace engine
