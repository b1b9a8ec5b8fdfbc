// The process-wide network switch as both clients honour it: with the network down an
// HTTP request fails as a connection error without reaching the server, and the socket
// drops its transport and stays down until the network returns.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Network.h"
#include "engine/http/HttpClient.h"
#include "engine/socketio/SocketIoClient.h"
#include "socketio_peer.h"
#include "support/RecordingServer.h"

namespace {
using namespace std::chrono_literals;
using engine::SocketEvent;

// The switch is shared by the whole process, so it is turned back on here. TearDown also runs
// after a failed ASSERT has left the test body early, and a later test then starts with the
// network up.
struct NetworkSwitch : ::testing::Test {
  void TearDown() override { engine::network::SetUp(true); }
};

// Sends one HEAD request and blocks until its callback has run, polling the client because the
// answer is delivered from Poll. On a timeout the expectation fails and a default response is
// returned, so the calling test goes on.
engine::HttpResponse Call(engine::HttpClient& client, const std::string& url) {
  engine::HttpRequest request;
  request.method = engine::HttpMethod::Head;
  request.url = url;
  std::optional<engine::HttpResponse> got;
  client.Send(std::move(request), [&](const engine::HttpResponse& r) { got = r; });
  EXPECT_TRUE(tests::PollUntil([&] { client.Poll(); }, [&] { return got.has_value(); }));
  return got.value_or(engine::HttpResponse{});
}
}  // namespace

TEST_F(NetworkSwitch, HttpRequestsFailWhileTheNetworkIsDown) {
  tests::RecordingServer server;
  engine::HttpClient client;
  EXPECT_EQ(Call(client, server.BaseUrl()).status, 200);
  // Taken after the first successful call, so the later comparison covers just the request made
  // while the network is down.
  const std::size_t seen = server.Requests().size();

  engine::network::SetUp(false);
  auto down = Call(client, server.BaseUrl());
  EXPECT_FALSE(down.TransportOk());
  EXPECT_EQ(down.status, 0);
  EXPECT_EQ(down.error, engine::network::kDownReason);
  EXPECT_EQ(server.Requests().size(), seen) << "nothing left the device";

  // The same client is used again: a request that failed while down must not spoil the next one.
  engine::network::SetUp(true);
  EXPECT_EQ(Call(client, server.BaseUrl()).status, 200);
}

TEST_F(NetworkSwitch, TheSocketDropsAndStaysDownUntilTheNetworkReturns) {
  const std::string missing = socketio_test::PeersMissing();
  ASSERT_TRUE(missing.empty()) << missing;
  socketio_test::Peer peer("2");
  engine::SocketIoConfig config;
  config.url = peer.Url();
  // Short delays let several attempts fit into one wait, and the constant below takes chance out
  // of the run.
  config.reconnectionDelay = 20ms;
  config.reconnectionDelayMax = 50ms;
  config.random = [] { return 0.5; };
  engine::SocketIoClient client(config);
  std::vector<SocketEvent> events;
  for (const char* name : {"open", "disconnect", "error"})
    client.On(name, [&](const SocketEvent& e) { events.push_back(e); });
  // Counts over the whole history, so the waits below name running totals: two "open" events mean
  // the first connection and one reconnection.
  auto count = [&](const char* name) {
    return std::count_if(events.begin(), events.end(), [&](const SocketEvent& e) { return e.name == name; });
  };
  client.Connect();
  ASSERT_TRUE(socketio_test::PumpUntil(client, [&] { return count("open") == 1; }));

  engine::network::SetUp(false);
  ASSERT_TRUE(socketio_test::PumpUntil(client, [&] { return count("disconnect") == 1; }))
      << "an open channel goes with the network, without waiting for a ping ";
  // Many backoff periods pass: each attempt fails on the device and none reaches the server.
  ASSERT_TRUE(socketio_test::PumpUntil(client, [&] { return count("error") >= 3; }));
  EXPECT_EQ(events.back().body, engine::network::kDownReason);
  EXPECT_FALSE(client.IsOpen());
  // A zero timeout asks just about what the peer has reported so far.
  EXPECT_FALSE(peer.WaitFor([](const nlohmann::json& j) { return j["ev"] == "connection" && j["count"] == 2; }, 0ms));

  engine::network::SetUp(true);
  ASSERT_TRUE(socketio_test::PumpUntil(client, [&] { return count("open") == 2; }));
  EXPECT_TRUE(peer.WaitFor([](const nlohmann::json& j) { return j["ev"] == "connection" && j["count"] == 2; }, 5s));
}
