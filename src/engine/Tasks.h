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
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "engine/Node.h"
#include "engine/Time.h"

namespace engine {

class Scheduler;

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
  explicit TaskHandle(std::shared_ptr<Record> r) : rec_(std::move(r)) {}
  std::weak_ptr<Record> rec_;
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
  friend class TaskHandle;
  struct Wait {
    std::shared_ptr<TaskHandle::Record> rec;
    double deadline;
    std::uint64_t seq;
  };
  void Resume(const std::shared_ptr<TaskHandle::Record>& rec);
  void Finish(const std::shared_ptr<TaskHandle::Record>& rec);
  void RunDue(std::vector<Wait>& list, double now, bool all);
  void Sweep();

  const Clock& clock_;
  std::vector<std::shared_ptr<TaskHandle::Record>> records_;
  std::vector<Wait> game_, real_, endOfFrame_, nextFrame_;
  std::uint64_t seq_ = 0;
};

struct TaskHandle::Record {
  Task::Handle h;
  Handle<Node> owner;
  bool owned = false;
  bool alive = true;
  bool running = false;
  Scheduler* scheduler = nullptr;
};

}  // namespace engine
