#pragma once
// The engine's one way out for diagnostics. The shell routes it to its debug log; until
// then lines go to standard error. Never pass a secret (the access token) to it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink; an empty sink restores the default (standard error).
void SetSink(Sink sink);
void Write(Level level, std::string_view text);

inline void Info(std::string_view text) { Write(Level::Info, text); }
inline void Warning(std::string_view text) { Write(Level::Warning, text); }
inline void Error(std::string_view text) { Write(Level::Error, text); }

struct FileLimits {
  // Size of one file. Past it the file becomes "<path>.1" (replacing the older one) and a
  // new file begins, so the log never holds more than twice this on disk.
  std::size_t maxBytes = 5u * 1024u * 1024u;
  // Copies of one line in a row that are written; the copies after them are only counted
  // and told in one line once another line comes (or the file is closed).
  int repeatsWritten = 3;
};

// A log file that a server flooding the client with events cannot grow without bound.
// Owner-only (it may hold what the player did); appended to when it exists. Not locked:
// the caller serialises writes.
class LogFile {
 public:
  explicit LogFile(FileLimits limits = {});
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // One line, ending with its line break.
  void Write(std::string_view line);

 private:
  void Append(std::string_view bytes);
  void FlushRepeats();
  void Rotate();

  FileLimits limits_;
  std::string path_;
  int fd_ = -1;
  std::size_t size_ = 0;
  std::string last_;
  long long repeats_ = 0;  // copies of `last_` in a row beyond the first
};

}  // namespace engine::log
