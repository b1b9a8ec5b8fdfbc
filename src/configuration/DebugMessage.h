#pragma once
// The debug log gate. Log, LogWarning and LogError write only when isDebuggable of the
// configuration asset is set; Write always does (the lookup errors and a few other lines
// must reach the log in every build). Lines go to standard error and, once a file is set,
// to the log file in the data folder, which is capped at two files of 5 MB and counts a
// line repeated in a row instead of writing every copy. Safe to call from any thread.
#include <concepts>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Log.h"

class DebugMessage {
 public:
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);  // written at error level
  static void LogError(std::string_view message);
  // A line given in parts (a label and its payload) is joined only when it is written, so
  // a hot caller pays nothing for a line that the gate drops.
  template <std::convertible_to<std::string_view>... Parts>
    requires(sizeof...(Parts) > 1)
  static void Log(const Parts&... parts) {
    if (IsDebuggable()) Write(engine::log::Level::Info, Join({std::string_view(parts)...}));
  }
  template <std::convertible_to<std::string_view>... Parts>
    requires(sizeof...(Parts) > 1)
  static void LogWarning(const Parts&... parts) {
    if (IsDebuggable()) Write(engine::log::Level::Error, Join({std::string_view(parts)...}));
  }
  template <std::convertible_to<std::string_view>... Parts>
    requires(sizeof...(Parts) > 1)
  static void LogError(const Parts&... parts) {
    if (IsDebuggable()) Write(engine::log::Level::Error, Join({std::string_view(parts)...}));
  }

  // Unconditional. A bearer token in the text is masked before anything is written.
  static void Write(engine::log::Level level, std::string_view message);

  // Appends to `path` from now on; an empty path stops writing to a file.
  static bool SetLogFile(const std::string& path);
  // Where isDebuggable comes from; by default the configuration's flag (below).
  static void SetDebuggableSource(std::function<bool()> source);
  // The configuration's isDebuggable, read while neither a source nor a fixed setting is
  // given: the shell object gives it when it is created (off until then).
  static void SetConfigurationFlag(std::function<bool()> flag);
  static bool IsDebuggable();
  // Fixes the gate to `on` (the asset's flag, read once at start-up).
  static void SetEnabled(bool on);
  // Routes engine::log into this log: information lines only when debuggable, warnings
  // and errors always.
  static void InstallDebugLogSink();
  // Standard error can be silenced (tests that read the file alone).
  static void SetEchoToStandardError(bool on);

 private:
  static std::string Join(std::initializer_list<std::string_view> parts);
};

// The same as DebugMessage::InstallDebugLogSink.
void InstallDebugLogSink();
