#pragma once
// End-to-end fixture: the stand-in backend on a free port with a fresh data folder, and
// clients driven as a player would (tarquell-headless --drive --data-dir D --backend URL).
//
//   StandIn server;                       // node server/src/index.js, PORT=0
//   DriveClient me(server, FreshDir());   // one player's program and data folder
//   me.Tap("Welcome/loginAsGuest");
//   me.WaitFor([&] { return me.Visible("Home"); });
//   server.Outbox()                       // the messages the backend "sent"
//
// Network answers arrive in real time while the client's time is virtual, so waiting is
// a loop of short advances with a real pause between them, bounded by a real deadline.
//
// The stand-in runs its game server's clock faster (TARQUELL_TIME_SCALE, 0.1 unless the
// test asks otherwise or TARQUELL_E2E_TIME_SCALE says so for the run): every wait of the
// server is a tenth as long, and the clients' virtual time is advanced ten times as fast
// as real time to match (DriveClient::Pace), so a match plays in seconds while each side
// still sees the other keep the production timings.
//   StandIn server({"TARQUELL_HOUSE_BOTS=1"});              // scaled, extra settings
//   StandIn server({}, StandIn::kProductionTimings);        // the shipped timings
//   DriveClient me(server, FreshDir(), {"--debug"});        // paced to the server's clock
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Process.h"

inline std::string FreshDir(const char* tag = "tq_e2e") {
  std::string t = std::string(::testing::TempDir()) + "/" + tag + "_XXXXXX";
  return ::mkdtemp(t.data());
}

// The game server's time scale for the tests that do not choose one.
inline double DefaultTimeScale() {
  const char* given = std::getenv("TARQUELL_E2E_TIME_SCALE");
  if (given && *given) {
    char* end = nullptr;
    const double v = std::strtod(given, &end);
    if (end && *end == '\0' && v >= 0.001 && v <= 1) return v;
  }
  return 0.1;
}

// The game server's match steps shortened so that a whole match takes seconds; the turn
// time stays as shipped, so every card is the player's own choice. `more` is appended.
inline std::vector<std::string> QuickMatch(std::vector<std::string> more = {}) {
  std::vector<std::string> env{"TARQUELL_DEAL_DELAY_MS=800",        "TARQUELL_BID_SETTLE_DELAY_MS=200",
                               "TARQUELL_BID_REVEAL_DELAY_MS=1200", "TARQUELL_TRICK_DECIDE_DELAY_MS=200",
                               "TARQUELL_TRICK_NEXT_DELAY_MS=400",  "TARQUELL_SCREEN_GAP_MS=800",
                               "TARQUELL_REJOIN_OFFER_DELAY_MS=600000"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

class StandIn {
 public:
  static constexpr double kProductionTimings = 1.0;

  // `timeScale`: 0 for the run's default (DefaultTimeScale), else the game server's scale.
  // Settings in `extraEnv` (TARQUELL_TURN_TIME_MS=...) are real milliseconds and win.
  explicit StandIn(std::vector<std::string> extraEnv = {}, double timeScale = 0)
      : dataDir_(FreshDir("tq_standin")), timeScale_(timeScale > 0 ? timeScale : DefaultTimeScale()) {
    Start(extraEnv);
  }
  ~StandIn() { Stop(); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // "http://127.0.0.1:PORT/", empty when the server did not come up.
  const std::string& Url() const { return url_; }
  // "127.0.0.1:PORT/", as the game's configuration names its backend.
  std::string HostPort() const { return url_.empty() ? std::string() : url_.substr(url_.find("//") + 2); }
  // What the server wrote (its standard output and error), for a failure's message.
  std::string Log() const {
    std::ifstream in(dataDir_ + "/server.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  const std::string& DataDir() const { return dataDir_; }
  bool Running() const { return child_ != nullptr; }
  // The game server's time scale: its waits are this fraction of the production ones.
  double TimeScale() const { return timeScale_; }

  void Stop() {
    if (!child_) return;
    child_->Terminate();
    child_.reset();
  }

  // A developer endpoint (the stand-in started with "TARQUELL_DEV_ENDPOINTS=1") posted as a
  // form, e.g. Developer("api/v1/dev/clock", "advanceMs=1000"): the answer's JSON, or null
  // when there was none.
  nlohmann::json Developer(const std::string& route, const std::string& form = "") const {
    const std::string cmd = "curl -sS -X POST -d '" + form + "' '" + url_ + route + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return nullptr;
    std::string body;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) body.append(buf, n);
    ::pclose(pipe);
    return nlohmann::json::parse(body, nullptr, false);
  }

  // Every message of the outbox, oldest first: {"to","subject","body"}.
  std::vector<nlohmann::json> Outbox() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dataDir_ + "/outbox.log");
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object()) out.push_back(j);
    }
    return out;
  }
  // The first match of `pattern` (its first group) in the newest message to `to`.
  std::string FromOutbox(const std::string& to, const std::string& pattern) const {
    auto all = Outbox();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if ((*it).value("to", "") != to) continue;
      std::smatch m;
      std::string body = (*it).value("body", "");
      if (std::regex_search(body, m, std::regex(pattern))) return m[1];
    }
    return {};
  }

 private:
  void Start(const std::vector<std::string>& extraEnv) {
    const std::string server = std::string(TARQUELL_SOURCE_DIR) + "/server";
    const std::string log = dataDir_ + "/server.log";
    std::ostringstream scale;
    scale << timeScale_;
    std::vector<std::string> env{"PORT=0", "HOST=127.0.0.1", "TARQUELL_SERVER_DATA=" + dataDir_,
                                 "TARQUELL_TIME_SCALE=" + scale.str()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // The log goes to a file: a pipe nobody reads would stall a chatty server.
    child_ = std::make_unique<Child>(
        std::vector<std::string>{"/bin/sh", "-c", "exec node '" + server + "/src/index.js' >'" + log + "' 2>&1"}, env);
    // The server names its address in its first line. Its start (the seeded players'
    // password hashes) can take seconds on a machine busy with other tests.
    const std::regex listening(R"(listening on (http://[0-9.]+:[0-9]+/))");
    for (int i = 0; i < 300 && url_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::ifstream in(log);
      std::stringstream ss;
      ss << in.rdbuf();
      std::smatch m;
      const std::string text = ss.str();
      if (std::regex_search(text, m, listening)) url_ = m[1];
    }
    if (url_.empty()) child_.reset();
  }

  std::string dataDir_;
  double timeScale_;
  std::string url_;
  std::unique_ptr<Child> child_;
};

// The password of every player the stand-in seeds.
inline constexpr const char* kSeededPassword = "Tarquell#2024";

class DriveClient {
 public:
  // `binary`: the desktop program (TARQUELL_BINARY) for a run that draws, e.g. with --screenshot.
  DriveClient(const std::string& backendUrl, std::string dataDir, std::vector<std::string> extraArgs = {},
              std::vector<std::string> extraEnv = {}, const std::string& binary = TARQUELL_HEADLESS_BINARY)
      : dataDir_(std::move(dataDir)) {
    // Standard error (the debug log) goes to a file in the data folder: a pipe nobody
    // reads would stall the program once it filled.
    std::vector<std::string> args{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>\"$TQ_STDERR\"", binary,
                                  "--drive", "--data-dir", dataDir_, "--backend", backendUrl};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<std::string> env{"TARQUELL_STRICT_SCREENS=1", "TQ_STDERR=" + dataDir_ + "/stderr.log"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    child_ = std::make_unique<Child>(args, env);
  }
  DriveClient(const StandIn& server, std::string dataDir) : DriveClient(server.Url(), std::move(dataDir)) {
    timeRate_ = 1 / server.TimeScale();
  }
  // As above, paced to `server`'s clock.
  DriveClient(const StandIn& server, std::string dataDir, std::vector<std::string> extraArgs,
              std::vector<std::string> extraEnv = {}, const std::string& binary = TARQUELL_HEADLESS_BINARY)
      : DriveClient(server.Url(), std::move(dataDir), std::move(extraArgs), std::move(extraEnv), binary) {
    timeRate_ = 1 / server.TimeScale();
  }
  ~DriveClient() { Quit(); }

  const std::string& DataDir() const { return dataDir_; }
  // From Welcome: the e-mail login form filled and sent. What to wait for afterwards is the
  // caller's (Home, a popup, ...).
  void SendEmailLogin(const std::string& email, const std::string& password = kSeededPassword) {
    Tap("Welcome/loginWithEmail");
    Type("Login/email", email);
    Type("Login/password", password);
    Tap("Login/login");
  }

  // From Welcome, the e-mail login sent and waited for until Home is up with no loading
  // screen left over it.
  bool SignIn(const std::string& email, double realSeconds = 15) {
    if (!WaitForScreen("Welcome", realSeconds)) return false;
    SendEmailLogin(email);
    return WaitFor([&] { return Visible("Home") && !Loading() && !Visible("SecondaryLoadingScreen"); }, realSeconds);
  }

  nlohmann::json Ask(const nlohmann::json& command) {
    auto reply = nlohmann::json::parse(child_->Ask(command.dump()), nullptr, false);
    return reply.is_object() ? reply : nlohmann::json{{"ok", false}, {"error", "no reply"}};
  }
  bool Ok(const nlohmann::json& command) { return Ask(command).value("ok", false); }
  void Advance(double seconds) { Ask({{"cmd", "advance"}, {"seconds", seconds}}); }
  // Virtual seconds per real second that keep this client in step with the server's clock.
  double TimeRate() const { return timeRate_; }
  // Advances by at least `step`, and by as much as the server's clock moved since the last
  // pace (at most kMaxPace), so the client's animations and turn clock keep up with it
  // however slowly this machine runs the client.
  void Pace(double step = 0.25) {
    const auto now = std::chrono::steady_clock::now();
    const double real = lastPace_ ? std::chrono::duration<double>(now - *lastPace_).count() : 0;
    lastPace_ = now;
    Advance(std::clamp(real * timeRate_, step, std::max(step, kMaxPace)));
  }
  bool Tap(const std::string& path) {
    auto r = Ask({{"cmd", "tap"}, {"path", path}});
    EXPECT_TRUE(r.value("ok", false)) << path << ": " << r.dump();
    return r.value("ok", false);
  }
  bool Type(const std::string& path, const std::string& text) {
    auto r = Ask({{"cmd", "type"}, {"path", path}, {"text", text}});
    EXPECT_TRUE(r.value("ok", false)) << path << ": " << r.dump();
    return r.value("ok", false);
  }
  bool Select(const std::string& path, int index) {
    auto r = Ask({{"cmd", "select"}, {"path", path}, {"index", index}});
    EXPECT_TRUE(r.value("ok", false)) << path << ": " << r.dump();
    return r.value("ok", false);
  }
  nlohmann::json Get(const std::string& path) {
    auto r = Ask({{"cmd", "get"}, {"path", path}});
    return r.value("ok", false) ? r["node"] : nlohmann::json::object();
  }
  std::string Text(const std::string& path) { return Get(path).value("text", std::string()); }
  bool Active(const std::string& path) { return Get(path).value("active", false); }
  std::string Scene() { return Ask({{"cmd", "scene"}}).value("scene", std::string()); }
  std::vector<std::string> Screens() {
    auto r = Ask({{"cmd", "scene"}});
    std::vector<std::string> s;
    if (r.contains("screens") && r["screens"].is_array())
      for (auto& n : r["screens"])
        if (n.is_string()) s.push_back(n);
    return s;
  }
  // A request went out: the loading screen that every REST call shows is up.
  bool Loading() { return Visible("LoadingScreen"); }
  bool Visible(const std::string& screen) {
    for (auto& s : Screens())
      if (s == screen) return true;
    return false;
  }
  // The message popup's text while it is up, else empty.
  std::string Popup() { return Active("UniversalPopup/messageTextmesh") ? Text("UniversalPopup/messageTextmesh") : ""; }
  std::string SecondaryPopup() {
    return Active("SecondaryUniversalPopup/messageTextmesh") ? Text("SecondaryUniversalPopup/messageTextmesh") : "";
  }
  void ClosePopup() {
    if (Active("UniversalPopup/primaryButton")) Tap("UniversalPopup/primaryButton");
  }
  // The coins Home shows, -1 when it shows no number.
  int HomeCoins() {
    try {
      return std::stoi(Text("Home/coins"));
    } catch (...) {
      return -1;
    }
  }
  std::vector<std::string> ChildrenOf(const std::string& path) {
    std::vector<std::string> out;
    const auto node = Get(path);
    if (node.contains("children"))
      for (const auto& n : node["children"]) out.push_back(n.get<std::string>());
    return out;
  }
  // The address a downloaded picture came from.
  std::string SourceOf(const std::string& path) { return Get(path).value("source", std::string()); }
  // Cuts or restores the program's network; true once it says so.
  bool SetNetwork(bool up) {
    auto r = Ask({{"cmd", "network"}, {"up", up}});
    return r.value("ok", false) && r.value("up", !up) == up;
  }

  // From Home into random matchmaking at a stake, through the confirmation.
  bool QueueRandom(int coins = 50) {
    return Tap("Home/headToHead") && Tap("HeadToHead/randomPlay") && Tap("SelectAmount/coins_" + std::to_string(coins)) &&
           Tap("SelectAmount/next") && Tap("ConfirmationPopUp/okay");
  }

  // In a match: the hand, the table, the turn and the scores as the program holds them.
  nlohmann::json Hand() { return Ask({{"cmd", "hand"}}); }
  // One move as a player would make it: the bid question answered, else the first playable
  // card played when it is the player's turn. Returns whether anything was tapped.
  bool PlayAMove() {
    auto hand = Hand();
    if (!hand.value("ok", false)) return false;
    if (hand.value("bidQuestion", false)) return Ok({{"cmd", "tap"}, {"path", "GamePlay/primaryButton"}});
    if (!hand.value("myTurn", false)) return false;
    for (auto& card : hand["cards"])
      if (card.value("playable", false))
        return Ok({{"cmd", "tap"}, {"path", "World/MyHand/" + card.value("id", std::string()) + "/CardSprite"}});
    return false;
  }
  bool ShowsResult() { return Active("GamePlay/resultPanel"); }
  // From the result to Home, closing the house ad as a player would.
  bool LeaveToHome() {
    Tap("GamePlay/continue");
    auto closed = [&] {
      if (Active("HouseAd/closeButton")) Ok({{"cmd", "tap"}, {"path", "HouseAd/closeButton"}});
      return Scene() == "UI_Scene" && Visible("Home") && !Active("HouseAd/closeButton");
    };
    return WaitFor(closed, 20, 0.5);
  }

  // Advances in steps of `step` seconds of game time, pausing for the network between
  // them, until `done` holds or `realSeconds` pass. Returns whether it held. Without a
  // step it paces the client to the server's clock (Pace) in steps of at least 0.25 s.
  static constexpr double kPaced = -1;
  bool WaitFor(const std::function<bool()>& done, double realSeconds = 15, double step = kPaced) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(realSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (step == kPaced)
        Pace();
      else
        Advance(step);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }
  bool WaitForScreen(const std::string& screen, double realSeconds = 15) {
    return WaitFor([&] { return Visible(screen); }, realSeconds);
  }

  void Kill() {
    if (child_) child_->Kill();
    child_.reset();
  }
  int Quit() {
    if (!child_) return 0;
    child_->Send(R"({"cmd":"quit"})");
    int code = child_->Wait();
    child_.reset();
    return code;
  }
  std::string Stderr() const {
    std::ifstream in(dataDir_ + "/stderr.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  // One pace never jumps further: a long stall (another program starting) would otherwise
  // skip whole screens at once.
  static constexpr double kMaxPace = 1.0;

  std::string dataDir_;
  std::unique_ptr<Child> child_;
  double timeRate_ = 1 / DefaultTimeScale();
  std::optional<std::chrono::steady_clock::time_point> lastPace_;
};

// Two players queue for a random match at one stake, b once a waits, and both run side by
// side, as two phones would, until each is in the match.
inline bool MeetInARandomMatch(DriveClient& a, DriveClient& b, int coins = 50) {
  return a.QueueRandom(coins) && a.WaitForScreen("MatchMaking") && b.QueueRandom(coins) && a.WaitFor([&] {
    b.Advance(0.25);
    return a.Scene() == "Game" && b.Scene() == "Game";
  }, 30);
}

// Every player plays until each shows the result (bounded in real time). `midway`, when
// given, runs once as soon as the first player's scores show a trick taken.
inline bool PlayToResult(std::vector<DriveClient*> players, const std::function<void()>& midway = nullptr,
                         double realSeconds = 240) {
  bool done = !midway;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(realSeconds));
  while (std::chrono::steady_clock::now() < deadline) {
    if (!done) {
      auto h = players[0]->Hand();
      if (h.value("myScore", 0) + h.value("opponentScore", 0) > 0 && !players[0]->ShowsResult()) {
        done = true;
        midway();
        if (::testing::Test::HasFatalFailure()) return false;
      }
    }
    bool all = true;
    for (auto* p : players) {
      if (p->ShowsResult()) continue;
      all = false;
      p->PlayAMove();
      p->Pace();
    }
    if (all) return done;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
