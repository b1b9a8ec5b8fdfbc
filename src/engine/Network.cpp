/*
 * Holds one process-wide up/down flag and calls the registered watchers when it changes. The flag
 * is atomic, so IsUp() takes no lock; the mutex guards the watcher list.
 */
#include "engine/Network.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace engine::network {
namespace {
std::atomic<bool> up{true};

struct Watchers {
  std::mutex mutex;
  WatchId next = 1;
  std::vector<std::pair<WatchId, std::function<void(bool)>>> list;
};

Watchers& Registry() {
  static Watchers w;
  return w;
}
}  // namespace

bool IsUp() { return up.load(std::memory_order_acquire); }

void SetUp(bool value) {
  // Setting the current state again calls nobody.
  if (up.exchange(value, std::memory_order_acq_rel) == value) return;
  auto& w = Registry();
  std::lock_guard lock(w.mutex);
  // The lock is held here, so a watcher calling Watch() or Unwatch() would deadlock.
  for (auto& [id, fn] : w.list) fn(value);
}

WatchId Watch(std::function<void(bool)> onChange) {
  auto& w = Registry();
  std::lock_guard lock(w.mutex);
  const WatchId id = w.next++;
  w.list.emplace_back(id, std::move(onChange));
  return id;
}

void Unwatch(WatchId id) {
  auto& w = Registry();
  std::lock_guard lock(w.mutex);
  std::erase_if(w.list, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace engine::network
