/*
 * Writes tagged log lines to standard error and an optional file, with bearer tokens masked.
 * Callers' messages pass a gate, IsDebuggable, before they reach Write, which formats the line and
 * sends it out under one lock. The engine's own log arrives through an installed sink that applies
 * the gate to Info lines alone. All settings live in one shared state and can be changed while
 * other threads log.
 */
#include "configuration/DebugMessage.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <atomic>


namespace {

struct LogState {
  std::mutex mutex;
  // Capped and rotated, with repeated lines counted rather than written (engine/Log.h).
  engine::log::LogFile file;
  bool echo = true;
  std::function<bool()> debuggable;
  std::function<bool()> configurationFlag;
  // The gate is asked for every line that might be written, on hot paths too: a fixed
  // setting is read without the lock.
  enum Gate : int { FromConfiguration, Off, On, FromSource };
  // Until a setter changes it, the configuration flag decides; with no flag installed, nothing
  // passes the gate.
  std::atomic<int> gate{FromConfiguration};
};

LogState& State() {
  // Built on the first call, which C++ makes thread-safe, so logging also works during static
  // initialisation of other files.
  static LogState state;
  return state;
}

// The access token travels as "Bearer <token>"; whatever follows the word is masked so
// that a careless caller cannot put the credential in a log.
std::string Mask(std::string_view message) {
  std::string out(message);
  static constexpr std::string_view kBearer = "Bearer ";
  std::size_t at = 0;
  while ((at = out.find(kBearer, at)) != std::string::npos) {
    std::size_t start = at + kBearer.size();
    std::size_t end = start;
    while (end < out.size() && out[end] != ' ' && out[end] != '"' && out[end] != '\'' && out[end] != '\n' &&
           out[end] != ',' && out[end] != '}')
      ++end;
    // "Bearer abc, x" becomes "Bearer ***, x"; with nothing after the word the text stays as it
    // is.
    if (end > start) out.replace(start, end - start, "***");
    // Continues past this "Bearer ", so the same match is not found again and the loop ends.
    at = start;
  }
  return out;
}

const char* Tag(engine::log::Level level) {
  switch (level) {
    case engine::log::Level::Info: return "[I] ";
    case engine::log::Level::Warning: return "[W] ";
    case engine::log::Level::Error: return "[E] ";
  }
  return "";
}

}  // namespace

// Does not ask the gate; callers decide first. The line is built before the lock is taken, which
// keeps the locked part to the output itself and stops lines of different threads from mixing.
void DebugMessage::Write(engine::log::Level level, std::string_view message) {
  const std::string line = Tag(level) + Mask(message) + "\n";
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (s.file.IsOpen()) s.file.Write(line);
}

void DebugMessage::Log(std::string_view message) {
  if (IsDebuggable()) Write(engine::log::Level::Info, message);
}
void DebugMessage::LogWarning(std::string_view message) {
  if (IsDebuggable()) Write(engine::log::Level::Error, message);
}
void DebugMessage::LogError(std::string_view message) {
  if (IsDebuggable()) Write(engine::log::Level::Error, message);
}

bool DebugMessage::SetLogFile(const std::string& path) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The earlier file is closed first, so it is gone even when opening the new one fails. An empty
  // path just ends file logging and counts as success.
  s.file.Close();
  if (path.empty()) return true;
  return s.file.Open(path);
}

void DebugMessage::SetDebuggableSource(std::function<bool()> source) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An empty source hands the decision back to the configuration flag.
  s.gate.store(source ? LogState::FromSource : LogState::FromConfiguration, std::memory_order_release);
  s.debuggable = std::move(source);
}

void DebugMessage::SetConfigurationFlag(std::function<bool()> flag) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The gate is left alone, so a fixed on or off setting still wins over this flag.
  s.configurationFlag = std::move(flag);
}

bool DebugMessage::IsDebuggable() {
  auto& s = State();
  switch (s.gate.load(std::memory_order_acquire)) {
    case LogState::Off:
      return false;
    case LogState::On:
      return true;
    case LogState::FromSource: {
      std::function<bool()> source;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Copied under the lock but called after it is released: a callback that logs or changes a
        // setting would otherwise deadlock on this non-recursive mutex.
        source = s.debuggable;
      }
      if (source) return source();
      // The source can be cleared between reading the gate and taking the lock; the configuration
      // flag then answers.
      break;
    }
    default:
      break;
  }
  std::function<bool()> flag;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    flag = s.configurationFlag;
  }
  return flag && flag();
}

std::string DebugMessage::Join(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  std::string line;
  line.reserve(size);
  for (std::string_view p : parts) line.append(p);
  return line;
}

void DebugMessage::SetEchoToStandardError(bool on) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.echo = on;
}

void DebugMessage::SetEnabled(bool on) {
  auto& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Drops the old source together with whatever it captured.
  s.debuggable = nullptr;
  s.gate.store(on ? LogState::On : LogState::Off, std::memory_order_release);
}

void InstallDebugLogSink() { DebugMessage::InstallDebugLogSink(); }

void DebugMessage::InstallDebugLogSink() {
  engine::log::SetSink([](engine::log::Level level, std::string_view text) {
    // Warnings and errors of the engine are written even when debugging is off.
    if (level == engine::log::Level::Info && !DebugMessage::IsDebuggable()) return;
    DebugMessage::Write(level, text);
  });
}
