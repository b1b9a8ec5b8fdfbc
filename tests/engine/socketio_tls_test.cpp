// wss: certificates are verified against the trust store, and a test authority is
// trusted only through the client's setting for it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/socketio/SocketIoClient.h"
#include "socketio_peer.h"

namespace {

using namespace std::chrono_literals;
using engine::SocketEvent;
using engine::SocketIoClient;
using engine::SocketIoConfig;
using socketio_test::Peer;
using socketio_test::PumpUntil;

class SocketIoTls : public ::testing::Test {
 protected:
  // The certificates are made once for the whole suite, in a directory named after the process id,
  // so two runs at the same time don't write over each other's files. A failed script is only
  // noted in made_; SetUp turns it into a test failure.
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("tarquell-socketio-certs-" + std::to_string(getpid())));
    // The single quotes keep each path one shell argument even when it contains spaces.
    std::string script = (socketio_test::PeersDir().parent_path() / "certs" / "make_certs.sh").string();
    made_ = std::system(("bash '" + script + "' '" + dir_->string() + "' >/dev/null").c_str()) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(*dir_, ec);
    delete dir_;
  }
  // A fatal assertion in SetUp keeps the test body from running, so a missing peer or certificate
  // is reported as such and not as a TLS failure.
  void SetUp() override {
    std::string missing = socketio_test::PeersMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    ASSERT_TRUE(made_) << "tests/certs/make_certs.sh failed";
  }
  static std::string File(const std::string& name) { return (*dir_ / name).string(); }

  struct Outcome {
    bool opened = false;
    std::string error;
  };
  // Starts a wss peer with the leaf `leaf` and tries once to connect to it as `host`.
  static Outcome Attempt(const std::string& leaf, bool trustTestAuthority,
                         const char* host = "127.0.0.1") {
    Peer peer("4", {"--cert", File(leaf + ".pem"), "--key", File(leaf + ".key")});
    SocketIoConfig config;
    config.url = peer.Url("wss", host);
    // Without reconnection the first error is the final outcome of the attempt.
    config.reconnection = false;
    config.connectTimeout = 5s;
    if (trustTestAuthority) config.extraCaFile = File("ca.pem");
    SocketIoClient client(config);
    Outcome out;
    client.On("open", [&](const SocketEvent&) { out.opened = true; });
    client.On("error", [&](const SocketEvent& e) { out.error = e.body; });
    client.Connect();
    // The wait's own result is dropped. If neither event arrives, Outcome keeps its defaults, and
    // both tests that use it fail: one needs an error text, the other needs opened.
    PumpUntil(client, [&] { return out.opened || !out.error.empty(); });
    return out;
  }

  static std::filesystem::path* dir_;
  static bool made_;
};

std::filesystem::path* SocketIoTls::dir_ = nullptr;
bool SocketIoTls::made_ = false;

TEST_F(SocketIoTls, UntrustedOrMismatchedCertificatesAreRefused) {
  struct Case {
    const char* leaf;
    bool trustTestAuthority;
  };
  // The first three cases trust the test authority, so only the leaf itself can cause the refusal.
  // The last one uses the good leaf and leaves out the trust.
  const Case cases[] = {
      {"selfsigned", true},
      {"wrongname", true},
      {"expired", true},
      {"valid", false},  // signed by an authority that the system does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    Outcome out = Attempt(c.leaf, c.trustTestAuthority);
    EXPECT_FALSE(out.opened);
    // Checking the text matters: a peer that could not be reached would also leave opened false,
    // but for the wrong reason.
    EXPECT_NE(out.error.find("TLS handshake"), std::string::npos) << out.error;
  }
}

TEST_F(SocketIoTls, ValidCertificateFromTheTrustedTestAuthorityConnects) {
  // One leaf must match both the IP address and the host name.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    Outcome out = Attempt("valid", true, host);
    EXPECT_TRUE(out.opened) << out.error;
  }
}

TEST_F(SocketIoTls, EventsFlowOverTls) {
  Peer peer("2", {"--cert", File("valid.pem"), "--key", File("valid.key")});
  SocketIoConfig config;
  config.url = peer.Url("wss");
  config.extraCaFile = File("ca.pem");
  SocketIoClient client(config);
  std::string body;
  bool opened = false;
  client.On("open", [&](const SocketEvent&) { opened = true; });
  client.On("echoed", [&](const SocketEvent& e) { body = e.body; });
  client.SetHeader("x-access-token", "Bearer tls");
  client.Connect();
  // Emitted straight after Connect without waiting for "open", so the echo comes back only if the
  // client keeps the event until the connection is ready.
  client.Emit("echo", nlohmann::ordered_json{{"card", "h12"}});
  ASSERT_TRUE(PumpUntil(client, [&] { return !body.empty(); }));
  EXPECT_TRUE(opened);
  EXPECT_EQ(body, R"({"card":"h12"})");
  // The peer's own record of the connection shows that the header really went out with it.
  auto conn = peer.WaitFor([](const nlohmann::json& j) { return j["ev"] == "connection"; }, 5s);
  ASSERT_TRUE(conn);
  EXPECT_EQ((*conn)["headers"]["x-access-token"], "Bearer tls");
}

}  // namespace
