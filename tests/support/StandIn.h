/*
 * The constructor makes the folder, starts Node and reads the child's output until a line gives
 * the port. If that doesn't happen the port stays 0, so check Running() before using Base() or
 * HostPort().
 */
#pragma once
// The stand-in backend (server/) as a child process on a port the system picks, over a
// fresh data folder of its own that goes away with it. Developer endpoints are on.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/Process.h"

namespace tests {

class StandIn {
 public:
  StandIn() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tq-standin-XXXXXX";
    // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards; on failure
    // dataDir_ and child_ stay empty.
    if (!::mkdtemp(pattern.data())) return;
    dataDir_ = pattern;
    const std::string server = std::string(TARQUELL_SOURCE_DIR) + "/server/src/index.js";
    child_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/node", server},
                                     std::vector<std::string>{"PORT=0", "HOST=127.0.0.1",
                                                              "TARQUELL_SERVER_DATA=" + dataDir_ + "/data",
                                                              "TARQUELL_DEV_ENDPOINTS=1"});
    const std::string marker = "listening on http://127.0.0.1:";
    // Gives up after 50 lines without the marker, or at the first empty one.
    for (int i = 0; i < 50 && port_ == 0; ++i) {
      const std::string line = child_->ReadLine(15000);
      if (line.empty()) break;
      const auto at = line.find(marker);
      if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + marker.size());
    }
  }
  ~StandIn() {
    // Destroy the child before deleting the folder it was given for its data.
    child_.reset();
    std::error_code ec;
    if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
  }
  int Port() const { return port_; }
  bool Running() const { return port_ > 0; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string Stderr() { return child_ ? child_->Stderr() : std::string(); }

 private:
  std::string dataDir_;
  std::unique_ptr<Child> child_;
  int port_ = 0;
};

}  // namespace tests
