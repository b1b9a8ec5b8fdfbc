#include "engine/WorkQueue.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Log.h"

namespace engine {

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void WorkQueue::PostErased(std::function<void()> work, std::function<void()> done) {
  const std::uint64_t id = nextId_++;
  waiting_.emplace(id, std::move(done));
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(id, std::move(work));
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void WorkQueue::Run() {
  while (true) {
    std::pair<std::uint64_t, std::function<void()>> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job.second();
    } catch (const std::exception& e) {
      // The main-thread part still runs; it finds no result.
      log::Error(std::string("background work failed: ") + e.what());
    }
    job.second = nullptr;  // the work's captures go before its result is announced
    std::lock_guard lock(mutex_);
    finished_.push_back(job.first);
  }
}

void WorkQueue::Poll() {
  std::vector<std::uint64_t> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  // Finished in posting order: one worker takes the jobs in the order they came.
  for (std::uint64_t id : done) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) continue;
    std::function<void()> run = std::move(it->second);
    waiting_.erase(it);
    try {
      run();
    } catch (const std::exception& e) {
      log::Error(std::string("a background result's handler threw: ") + e.what());
    }
  }
}

}  // namespace engine
