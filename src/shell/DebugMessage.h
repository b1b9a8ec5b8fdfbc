#pragma once
// The debug log gate. Log, LogWarning and LogError write only when isDebuggable of the
// configuration asset is set; Write always does (the lookup errors and a few other lines
// must reach the log in every build). Lines go to standard error and, once a file is set,
// to the log file in the data folder, which is capped at two files of 5 MB and counts a
// line repeated in a row instead of writing every copy. Safe to call from any thread.
#include <functional>
#include <string>
#include <string_view>

#include "engine/Log.h"

class DebugMessage {
 public:
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);  // written at error level
  static void LogError(std::string_view message);

  // Unconditional. A bearer token in the text is masked before anything is written.
  static void Write(engine::log::Level level, std::string_view message);

  // Appends to `path` from now on; an empty path stops writing to a file.
  static bool SetLogFile(const std::string& path);
  // Where isDebuggable comes from; by default the shell object's asset (off without one).
  static void SetDebuggableSource(std::function<bool()> source);
  static bool IsDebuggable();
  // Fixes the gate to `on` (the asset's flag, read once at start-up).
  static void SetEnabled(bool on);
  // Routes engine::log into this log: information lines only when debuggable, warnings
  // and errors always.
  static void InstallDebugLogSink();
  // Standard error can be silenced (tests that read the file alone).
  static void SetEchoToStandardError(bool on);
};

// The same as DebugMessage::InstallDebugLogSink.
void InstallDebugLogSink();
