#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine::log {
namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
Sink& CurrentSink() {
  static Sink sink;
  return sink;
}
}  // namespace

void SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  CurrentSink() = std::move(sink);
}

void Write(Level level, std::string_view text) {
  // Network threads log too, so the sink is called under the lock.
  std::lock_guard lock(SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(level, text);
    return;
  }
  const char* tag = level == Level::Error ? "error: " : level == Level::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

}  // namespace engine::log
