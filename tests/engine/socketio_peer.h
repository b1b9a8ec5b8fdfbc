#pragma once
// Test helpers for the Socket.IO interop tests: a Node.js Socket.IO server from
// tests/peers run as a child process and driven over its stdin/stdout, and a pump that
// polls a client until a condition holds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/socketio/SocketIoClient.h"

extern char** environ;

namespace socketio_test {

using namespace std::chrono_literals;

inline std::filesystem::path PeersDir() {
  const char* env = std::getenv("TARQUELL_SOURCE_DIR");
  std::filesystem::path root = env ? env : TARQUELL_SOURCE_DIR;
  return root / "tests" / "peers";
}

// Empty when node and the peers' packages are there; otherwise what is missing.
inline std::string PeersMissing() {
  if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not on PATH";
  for (const char* pkg : {"sio2", "sio4", "sio2-client"}) {
    if (!std::filesystem::exists(PeersDir() / "node_modules" / pkg / "package.json")) {
      return std::string("tests/peers/node_modules/") + pkg +
             " is missing: run scripts/setup.sh (npm ci in tests/peers)";
    }
  }
  return {};
}

class Peer {
 public:
  // `args` go to peer.js after the generation, e.g. {"--port", "4000"}.
  Peer(std::string gen, std::vector<std::string> args = {}) {
    std::vector<std::string> argv = {"node", (PeersDir() / "peer.js").string(), "--gen", gen};
    argv.insert(argv.end(), args.begin(), args.end());
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    if (posix_spawnp(&pid_, "node", &actions, nullptr, cargv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    fcntl(stdin_, F_SETFD, FD_CLOEXEC);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    reader_ = std::thread([this, fd = out[0]] { ReadLines(fd); });
    auto listening = WaitFor([](const nlohmann::json& j) { return j["ev"] == "listening"; }, 10s);
    if (listening) port_ = (*listening)["port"].get<int>();
  }

  ~Peer() { Stop(); }

  // Ends the process at once, as a crashed server would go.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
    if (reader_.joinable()) reader_.join();
  }

  int Port() const { return port_; }
  std::string Url(const char* scheme = "ws", const char* host = "127.0.0.1") const {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port_) +
           "/socket.io/?EIO=3&transport=websocket";
  }

  // Sends a command and waits until the peer has applied it.
  bool Command(const nlohmann::json& cmd) {
    std::size_t from = LineCount();
    std::string line = cmd.dump() + "\n";
    if (write(stdin_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    return WaitFor([&](const nlohmann::json& j) { return j["ev"] == "done" && j["cmd"] == cmd["cmd"]; },
                   10s, from)
        .has_value();
  }

  // The first line at or after `from` that matches, waiting up to `timeout`.
  std::optional<nlohmann::json> WaitFor(const std::function<bool(const nlohmann::json&)>& match,
                                        std::chrono::milliseconds timeout, std::size_t from = 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<nlohmann::json> found;
    cv_.wait_for(lock, timeout, [&] {
      for (std::size_t i = from; i < lines_.size(); ++i) {
        if (match(lines_[i])) {
          found = lines_[i];
          return true;
        }
      }
      return done_;
    });
    return found;
  }

  std::vector<nlohmann::json> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::size_t LineCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }
  // The lines from `from` on (a caller that counts as it goes copies each line once).
  std::vector<nlohmann::json> LinesFrom(std::size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= lines_.size()) return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
  }

 private:
  void ReadLines(int fd) {
    std::string pending;
    char buf[65536];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        auto j = nlohmann::json::parse(pending.substr(0, nl), nullptr, false);
        pending.erase(0, nl + 1);
        if (j.is_discarded()) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(j));
        cv_.notify_all();
      }
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> lines_;
  bool done_ = false;
};

// Polls `client` on this thread (the client's "main thread") until `done` holds.
inline bool PumpUntil(engine::SocketIoClient& client, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = 10s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    client.Poll();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
}

// Captures the engine log (written from the network thread too) for a test's lifetime.
class LogCapture {
 public:
  LogCapture() {
    engine::log::SetSink([this](engine::log::Level, std::string_view text) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.emplace_back(text);
    });
  }
  ~LogCapture() { engine::log::SetSink({}); }
  bool Contains(std::string_view part) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace socketio_test
