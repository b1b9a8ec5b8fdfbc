/*
 * Starts a program with its standard input, output and error on three pipes and talks to it in
 * lines. The constructor forks and executes; the parent keeps one end of each pipe. Ask sends a
 * line and takes the next line of output as its reply, so an unread earlier line would be returned
 * instead. Wait, Terminate and Kill note in waited_ that the process has been reaped, and the
 * destructor kills and reaps one that has not.
 */
#pragma once
// Runs the tarquell binary as a child with pipes, for black-box tests.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class Child {
 public:
  explicit Child(std::vector<std::string> args, std::vector<std::string> env = {}) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      // The copies at 0, 1 and 2 stay open. Without closing in[1] here, the child would hold its
      // own input's write end and never see end of file.
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      for (auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  void Send(const std::string& line) {
    std::string l = line + "\n";
    if (::write(in_, l.data(), l.size()) < 0) {
    }
  }
  void CloseInput() {
    ::close(in_);
    in_ = -1;
  }
  // One line of standard output, or "" after the time-out.
  std::string ReadLine(int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      auto nl = buf_.find('\n');
      // One read can bring several lines or part of one. From "a\nb" this returns "a" and keeps
      // "b" in buf_ until the rest arrives.
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char tmp[4096];
      ssize_t n = ::read(out_, tmp, sizeof tmp);
      if (n <= 0) return {};
      buf_.append(tmp, static_cast<std::size_t>(n));
    }
  }
  std::string Ask(const std::string& line) {
    Send(line);
    return ReadLine();
  }
  // Exit code, or -1 after the time-out (the child is then killed).
  int Wait(int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        waited_ = true;
        // A death by signal is told apart as the shells do it: SIGKILL, number 9, gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(10000);
    }
    return -1;
  }
  // SIGKILL at once, as the system ends an app it has to.
  void Kill() {
    if (pid_ <= 0 || waited_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    waited_ = true;
  }
  // SIGTERM, then the exit code (SIGKILL after the time-out).
  int Terminate(int timeoutMs = 5000) {
    if (pid_ <= 0 || waited_) return 0;
    ::kill(pid_, SIGTERM);
    int code = Wait(timeoutMs);
    if (code == -1) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      waited_ = true;
    }
    return code;
  }
  std::string Stderr() {
    std::string all;
    char tmp[4096];
    // Non-blocking, so the loop below ends when the pipe is empty instead of waiting for the child
    // to write more or exit.
    int flags = ::fcntl(err_, F_GETFL);
    ::fcntl(err_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n;
    while ((n = ::read(err_, tmp, sizeof tmp)) > 0) all.append(tmp, static_cast<std::size_t>(n));
    return all;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  // Once a process is reaped the system may give its pid to another, so no signal is sent after
  // this is set.
  bool waited_ = false;
  std::string buf_;
};
