/*
 * Sends diagnostics to a replaceable sink and, separately, writes a log file of bounded size. One
 * mutex covers both swapping and calling the sink. In LogFile, Write() folds repeated lines,
 * Append() cuts long ones and starts a new file when the next bytes would not fit, and Rotate()
 * keeps one older file.
 */
#include "engine/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  // The mutex is not recursive, so a sink must not log or call SetSink() itself.
  if (CurrentSink()) {
    CurrentSink()(level, text);
    return;
  }
  const char* tag = level == Level::Error ? "error: " : level == Level::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

// ---- LogFile -------------------------------------------------------------------------

LogFile::LogFile(FileLimits limits) : limits_(limits) {
  limits_.maxBytes = std::max<std::size_t>(limits_.maxBytes, 1024);
  limits_.repeatsWritten = std::max(limits_.repeatsWritten, 1);
}

LogFile::~LogFile() { Close(); }

bool LogFile::Open(const std::string& path) {
  Close();
  // Never through a link: the log's name in the data folder is well known.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return false;
  struct stat st {};
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // Set before Rotate(), which derives both file names from it.
  path_ = path;
  last_.clear();
  repeats_ = 0;
  if (size_ >= limits_.maxBytes) Rotate();
  return IsOpen();
}

void LogFile::Close() {
  if (fd_ < 0) return;
  FlushRepeats();
  ::close(fd_);
  fd_ = -1;
  last_.clear();
  repeats_ = 0;
}

void LogFile::Write(std::string_view line) {
  if (fd_ < 0) return;
  if (!last_.empty() && line == last_) {
    if (++repeats_ < limits_.repeatsWritten) Append(line);
    return;
  }
  FlushRepeats();
  last_.assign(line);
  repeats_ = 0;
  Append(line);
}

void LogFile::FlushRepeats() {
  // With repeatsWritten at 3, five equal lines leave repeats_ at 4: the first three were written
  // and 4 - 2 = 2 are reported.
  const long long unwritten = repeats_ - (limits_.repeatsWritten - 1);
  repeats_ = 0;
  if (unwritten <= 0) return;
  Append("[I] the line above came " + std::to_string(unwritten) + " more times\n");
}

void LogFile::Append(std::string_view bytes) {
  // One line may not take more than a quarter of a file.
  std::string cut;
  // At a limit of 1024 bytes, a line over 256 bytes keeps its first 256 plus the mark.
  if (bytes.size() > limits_.maxBytes / 4) {
    cut.assign(bytes.substr(0, limits_.maxBytes / 4));
    cut += " [cut]\n";
    bytes = cut;
  }
  if (size_ > 0 && size_ + bytes.size() > limits_.maxBytes) Rotate();
  // Rotate() leaves fd_ negative when the new file cannot be opened.
  if (fd_ < 0) return;
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a full disk loses log lines, never the program
    }
    off += static_cast<std::size_t>(n);
  }
  size_ += bytes.size();
}

void LogFile::Rotate() {
  ::close(fd_);
  fd_ = -1;
  const std::string older = path_ + ".1";
  ::rename(path_.c_str(), older.c_str());
  // If the rename failed, O_TRUNC empties the existing file instead, so the size limit still
  // holds.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  size_ = 0;
}

}  // namespace engine::log
