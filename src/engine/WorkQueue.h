#pragma once
// Slow work (decoding a picture, encoding and writing one) on one background thread,
// with its result handed back on the main thread. Only the work itself crosses to the
// worker: the main-thread part, and whatever it captures, is kept, run and destroyed on
// the main thread, in Poll(). One worker runs the jobs one at a time, so the memory that
// jobs need at once is that of one job.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

class WorkQueue {
 public:
  WorkQueue() = default;
  // Waits for the job under way; jobs not started yet and results not handed back are
  // dropped without running their main-thread part.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // `work` runs on the worker; `done` runs with its result in a later Poll(), never
  // inside Post().
  template <class Result>
  void Post(std::function<Result()> work, std::function<void(Result)> done) {
    auto slot = std::make_shared<std::optional<Result>>();
    PostErased([work = std::move(work), slot] { slot->emplace(work()); },
               [done = std::move(done), slot] {
                 if (done && slot->has_value()) done(std::move(**slot));
               });
  }

  // Main thread: runs the main-thread part of every finished job, in the order posted.
  void Poll();
  // Jobs posted whose main-thread part has not run yet.
  std::size_t Pending() const { return waiting_.size(); }

 private:
  void PostErased(std::function<void()> work, std::function<void()> done);
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<std::pair<std::uint64_t, std::function<void()>>> jobs_;  // worker side
  std::vector<std::uint64_t> finished_;
  std::thread worker_;

  // Main thread only.
  std::unordered_map<std::uint64_t, std::function<void()>> waiting_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine
