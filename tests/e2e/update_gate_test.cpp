// The version gate as a player meets it at start: the real program against a backend on
// loopback that answers the version question as each case says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "support/RecordingServer.h"

namespace {
// mkdtemp writes the six characters that replace the X's into the buffer it is given, so the
// template has to be a writable string. Each call makes a new directory, which keeps one case's
// data and log away from the next.
std::string TempDir() {
  std::string t = std::string(::testing::TempDir()) + "/tq_gate_XXXXXX";
  return ::mkdtemp(t.data());
}

// The last argument turns parse exceptions off: a reply that is not JSON comes back as a discarded
// value.
nlohmann::json Ask(Child& c, const std::string& command) {
  return nlohmann::json::parse(c.Ask(command), nullptr, false);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The shipped configuration aimed at `port`, written into `dir`.
std::string ConfigFor(const std::string& dir, int port) {
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/assets/GameLibrary.json");
  auto config = nlohmann::ordered_json::parse(in);
  // Only these two entries change; the rest of the shipped configuration stays, in its own key
  // order, because the parser is the ordered one.
  config["serverType"] = 1;
  config["localURL"] = "127.0.0.1:" + std::to_string(port) + "/";
  const std::string path = dir + "/GameLibrary.json";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a child is started on it.
  std::ofstream(path) << config.dump();
  // A link, not a copy. remove_all at the end of a test removes the link itself and leaves the
  // source tree's folder alone.
  std::filesystem::create_directory_symlink(std::string(TARQUELL_SOURCE_DIR) + "/assets/localization",
                                            dir + "/localization");
  return path;
}

// Where a start came to rest. The message and caption stay empty unless the popup was seen.
struct Gate {
  std::string scene;
  bool popup = false;
  std::string message;
  std::string caption;
};

// Drives the program until the gate has decided: either the popup is active or the scene is
// UI_Scene. At most 250 turns run, 25 virtual seconds over at least 5 real ones; after that the
// last state seen is returned and the caller's checks fail on it.
Gate Start(Child& c) {
  Gate g;
  // Virtual time does not wait for the network: give the answer real time to arrive.
  for (int i = 0; i < 250; ++i) {
    Ask(c, R"({"cmd":"advance","seconds":0.1})");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g.scene = Ask(c, R"({"cmd":"scene"})").value("scene", "");
    auto popup = Ask(c, R"({"cmd":"get","path":"UniversalPopup/messageTextmesh"})");
    // The order matters: "node" is read only when the reply says ok.
    g.popup = popup.value("ok", false) && popup["node"].value("active", false);
    if (g.popup) {
      g.message = popup["node"].value("text", "");
      g.caption = Ask(c, R"({"cmd":"get","path":"UniversalPopup/primaryButtonText"})")["node"].value("text", "");
    }
    if (g.popup || g.scene == "UI_Scene") break;
  }
  return g;
}
}  // namespace

TEST(UpdateGate, TheBackendsVersionDecidesWhetherTheGameStarts) {
  const std::string busy = "Server is busy. Please try again.";
  struct Case {
    const char* what;
    int status;
    std::string body;
    bool starts;
    std::string message;  // shown when the game does not start
    std::string caption;
    bool store;  // the button opens the store before quitting
  };
  // In this table only 1.0.0 starts the game; 1.0.1, 0.9 and 2 all stop it, so an older number is
  // refused just like a newer one.
  const std::string same = R"({"success":true,"message":"ok","data":{"androidVersion":"1.0.0","iosVersion":"1.0.0"}})";
  const Case cases[] = {
      {"the same version", 200, same, true, "", "", false},
      {"a newer version", 200, R"({"success":true,"message":"Please update","data":{"androidVersion":"1.0.1"}})",
       false, "Please update", "Update", true},
      {"an older version", 200, R"({"success":true,"message":"Please update","data":{"androidVersion":"0.9"}})",
       false, "Please update", "Update", true},
      {"an update without a message", 200, R"({"success":true,"message":"","data":{"androidVersion":"2"}})", false,
       "A new version of the game is available. Please update to continue.", "Update", true},
      {"a refusal without a message", 200, R"({"success":false,"message":""})", false, busy, "Continue", false},
      {"a refusal with the backend's text", 200, R"({"success":false,"message":"Maintenance until 10:00"})", false,
       "Maintenance until 10:00", "Continue", false},
      {"an HTML page", 200, "<!DOCTYPE html><html></html>", false, busy, "Continue", false},
      {"a body that is not JSON", 200, "version 1.0.0", false, busy, "Continue", false},
      {"an empty body", 200, "", false, busy, "Continue", false},
      {"a server error", 500, R"({"success":false})", false, busy, "Continue", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Declared before the child, so it is destroyed after it, even when an ASSERT leaves the test
    // early.
    tests::RecordingServer server;
    tests::ScriptedReply reply;
    reply.status = k.status;
    reply.body = k.body;
    // Has to be set before the child starts, since the version question is the first request it
    // sends.
    server.SetDefaultReply(reply);
    const std::string dir = TempDir();
    const std::string config = ConfigFor(dir, server.Port());
    Child c({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dir + "/data", "--config", config});
    Gate g = Start(c);
    ASSERT_FALSE(server.Requests().empty());
    const auto first = server.Requests().front();
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.path, "/api/v1/user/get-version");
    // The data folder is new and nobody has signed in, so there is no token to send.
    EXPECT_FALSE(first.Header("x-access-token").has_value());
    if (k.starts) {
      EXPECT_EQ(g.scene, "UI_Scene");
      EXPECT_FALSE(g.popup);
      // Nothing else ends a program that got past the gate, and Wait below needs it to end.
      Ask(c, R"({"cmd":"quit"})");
    } else {
      EXPECT_EQ(g.scene, "Launch") << "nothing past the gate starts";
      ASSERT_TRUE(g.popup);
      EXPECT_EQ(g.message, k.message);
      EXPECT_EQ(g.caption, k.caption);
      EXPECT_TRUE(Ask(c, R"({"cmd":"tap","path":"UniversalPopup/primaryButton"})").value("ok", false));
    }
    EXPECT_EQ(c.Wait(), 0) << "every button of the gate ends the program cleanly";
    // Read after Wait, when the program has finished writing.
    const std::string log = Slurp(dir + "/data/tarquell.log");
    // The prefix must match the log letter for letter, its spelling included.
    EXPECT_NE(log.find("Force upate response::: " + k.body), std::string::npos) << "always written";
    // Checked both ways: the line must be there for an update and must be absent otherwise.
    EXPECT_EQ(log.find("Store page::: market://details?id=") != std::string::npos, k.store);
    std::filesystem::remove_all(dir);
  }
}

TEST(UpdateGate, AStoppedBackendShowsTheBusyMessageAndQuits) {
  int port = 0;
  {
    // Built only to learn a port number; once the block closes, nothing of this test listens
    // there.
    tests::RecordingServer gone;
    port = gone.Port();
  }
  const std::string dir = TempDir();
  const std::string config = ConfigFor(dir, port);
  Child c({TARQUELL_BINARY, "--headless", "--drive", "--data-dir", dir + "/data", "--config", config});
  Gate g = Start(c);
  ASSERT_TRUE(g.popup);
  EXPECT_EQ(g.message, "Server is busy. Please try again.");
  EXPECT_TRUE(Ask(c, R"({"cmd":"tap","path":"UniversalPopup/primaryButton"})").value("ok", false));
  EXPECT_EQ(c.Wait(), 0);
  std::filesystem::remove_all(dir);
}

TEST(UpdateGate, APracticeRunStraightFromTheCommandLineSkipsTheGate) {
  const std::string dir = TempDir();
  // No configuration and no backend are given, so reaching the Game scene cannot depend on a
  // version answer.
  Child c({TARQUELL_BINARY, "--headless", "--drive", "--practice", "--data-dir", dir});
  Ask(c, R"({"cmd":"advance","seconds":0.5})");
  EXPECT_EQ(Ask(c, R"({"cmd":"scene"})").value("scene", ""), "Game");
  Ask(c, R"({"cmd":"quit"})");
  EXPECT_EQ(c.Wait(), 0);
  std::filesystem::remove_all(dir);
}
