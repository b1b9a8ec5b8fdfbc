// The Socket.IO client against real servers of both generations on loopback: socket.io
// 2.5 (Engine.IO 3 natively) and socket.io 4 with allowEIO3.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/socketio/SocketIoClient.h"
#include "socketio_peer.h"

namespace {

using namespace std::chrono_literals;
using engine::SocketEvent;
using engine::SocketEventSource;
using engine::SocketIoClient;
using engine::SocketIoConfig;
using nlohmann::json;
using socketio_test::Peer;
using socketio_test::PumpUntil;

// Records everything a client delivers, in delivery order.
struct Recorder {
  // Copies of the delivered events, never cleared, so every count in a test is a running total
  // since its start.
  std::vector<SocketEvent> events;
  // The handlers capture this, so the recorder must stay in place and outlive any later Poll of
  // the client. A name not listed here leaves no trace, and its Count stays 0 whatever arrives.
  void Watch(SocketIoClient& client, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      client.On(name, [this](const SocketEvent& e) { events.push_back(e); });
    }
  }
  // Because the total covers the whole test, a reconnect is awaited as Count("open") == 2, not as
  // a fresh 1.
  int Count(std::string_view name) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const SocketEvent& e) { return e.name == name; }));
  }
  // Searches from the newest event back. The pointer leads into the events vector, so pumping the
  // client again may invalidate it, and it is null if the name never arrived; the tests first wait
  // on a count before they dereference it.
  const SocketEvent* Last(std::string_view name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->name == name) return &*it;
    }
    return nullptr;
  }
};

// Settings that keep retries quick enough to watch: the first delay is set to 50 ms and the
// ceiling to 200 ms, so a wait of half a second or more spans several of them.
SocketIoConfig FastConfig(const std::string& url) {
  SocketIoConfig config;
  config.url = url;
  config.reconnectionDelay = 50ms;
  config.reconnectionDelayMax = 200ms;
  config.connectTimeout = 3s;
  // A constant draw keeps chance out of the retry delays from run to run.
  config.random = [] { return 0.5; };
  return config;
}

// Matches the line a peer prints when it receives an event. The name is captured by value because
// the matcher outlives this call. "ev" is tested first since operator[] on a const json needs the
// key to exist, and other kinds of line need not carry a name.
auto IsEvent(const std::string& name) {
  return [name](const json& j) { return j["ev"] == "event" && j["name"] == name; };
}
// Matches the peer's report of its connection number `count`. WaitFor scans from the first line by
// default, so a connection reported before the wait began is still found.
auto IsConnection(int count) {
  return [count](const json& j) { return j["ev"] == "connection" && j["count"] == count; };
}

// The parameter is the server generation handed to the peer as --gen; each test below runs once
// per generation.
class SocketIoInterop : public ::testing::TestWithParam<const char*> {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so a machine without node or the
  // packages gets one clear message in place of a timeout.
  void SetUp() override {
    std::string missing = socketio_test::PeersMissing();
    ASSERT_TRUE(missing.empty()) << missing;
  }
  std::string Gen() const { return GetParam(); }
};

TEST_P(SocketIoInterop, HeaderReachesServerAndEventsFlowBothWaysInOrder) {
  Peer peer(Gen());
  // The port stays 0 when the process could not be started or did not report that it was listening
  // within 10 seconds.
  ASSERT_GT(peer.Port(), 0);
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "noBody", "withBody", "echoed"});
  // Set before Connect so that the very first handshake carries it.
  client.SetHeader("x-access-token", "Bearer tok-123");

  // Sent before the channel is up: kept and sent in order once it is.
  client.Emit("first");
  client.Emit("second", nlohmann::ordered_json{{"roomId", "r1"}, {"status", true}});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));
  EXPECT_TRUE(client.IsOpen());

  // "open" is the client's own view; the peer's report comes separately over a pipe and may lag
  // behind, so it needs its own wait.
  auto conn = peer.WaitFor(IsConnection(1), 5s);
  ASSERT_TRUE(conn);
  EXPECT_EQ((*conn)["headers"]["x-access-token"], "Bearer tok-123");

  auto second = peer.WaitFor(IsEvent("second"), 5s);
  ASSERT_TRUE(second);
  // Both sides are parsed values, so key order and spacing play no part in this comparison.
  EXPECT_EQ((*second)["args"], json::parse(R"([{"roomId":"r1","status":true}])"));
  std::vector<std::string> order;
  // Taken only after "second" has been seen: if the order held, "first" is already among these
  // lines.
  for (const auto& line : peer.Lines()) {
    if (line["ev"] == "event") order.push_back(line["name"]);
  }
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "first");
  EXPECT_EQ(order[1], "second");
  // An emit without a body must reach the server as no argument at all, not as a null one.
  EXPECT_EQ(peer.WaitFor(IsEvent("first"), 1s).value()["args"], json::array());

  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "noBody"}}));
  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "withBody"}, {"body", {{"coins", 250}}}}));
  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "notHandled"}, {"body", {{"x", 1}}}}));
  // "noBody" was sent earlier on the same connection, so once "withBody" is here the
  // Last("noBody") lookups below have an event to point at.
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("withBody") == 1; }));
  EXPECT_EQ(rec.Last("noBody")->body, "");
  EXPECT_EQ(rec.Last("noBody")->source, SocketEventSource::Server);
  EXPECT_EQ(rec.Last("withBody")->body, R"({"coins":250})");
}

TEST_P(SocketIoInterop, UnicodeAndLargeBodiesSurviveAndOversizeFramesAreRefused) {
  // Declared first and so destroyed last: the log sink captures this object, and the client's
  // network thread may log until the client is gone.
  socketio_test::LogCapture logs;
  Peer peer(Gen());
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect", "echoed", "large", "after"});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));

  // Mixes two, three and four byte UTF-8 sequences with a quote and a backslash, which JSON has to
  // escape in both directions.
  const std::string unicode = "Habari za asubuhi \xE2\x80\x94 \xC3\xB1 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x83\x8F \"quoted\" \\";
  client.Emit("echo", nlohmann::ordered_json{{"message", unicode}});
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("echoed") == 1; }));
  EXPECT_EQ(json::parse(rec.Last("echoed")->body)["message"], unicode);

  // 600 KiB is 614400 bytes, which stays below the 1048576 byte frame limit even with the JSON
  // around it.
  const std::string big(600 * 1024, 'q');
  client.Emit("echo", nlohmann::ordered_json{{"data", big}});
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("echoed") == 2; }));
  EXPECT_EQ(json::parse(rec.Last("echoed")->body)["data"], big);

  // 1000000 characters plus the wrapping still fit under 1048576, so this probes the upper end of
  // what is accepted; the 2097152 of the next request do not fit.
  ASSERT_TRUE(peer.Command({{"cmd", "large"}, {"event", "large"}, {"size", 1000 * 1000}}));
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("large") == 1; }));
  EXPECT_EQ(json::parse(rec.Last("large")->body)["data"].get<std::string>().size(), 1000u * 1000u);

  // Over the limit: refused unread, the transport is dropped and comes back.
  ASSERT_TRUE(peer.Command({{"cmd", "large"}, {"event", "large"}, {"size", 2 * 1024 * 1024}}));
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 2; }));
  // Still 1: the oversize event is lost, not delivered late after the reconnect.
  EXPECT_EQ(rec.Count("large"), 1);
  EXPECT_TRUE(logs.Contains("refused a frame larger than 1048576 bytes"));
  // The next emit is meant for the new connection, so the peer must have seen it first.
  ASSERT_TRUE(peer.WaitFor(IsConnection(2), 5s));
  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "after"}, {"body", json::object()}}));
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("after") == 1; }));
  // An empty object arrives as "{}", which keeps it distinct from the empty body of an event
  // without an argument.
  EXPECT_EQ(rec.Last("after")->body, "{}");
}

TEST_P(SocketIoInterop, ServerClosingOrDroppingTheConnectionIsRetriedWithTheSameHeader) {
  Peer peer(Gen());
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect", "later"});
  client.SetHeader("x-access-token", "Bearer same");
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));

  // Number of the connection now in use. In the first round it goes from 1 to 2, so two opens and
  // one disconnect are expected; the second round ends with three and two.
  int connection = 1;
  for (const char* how : {"close", "drop"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(peer.WaitFor(IsConnection(connection), 5s));
    ASSERT_TRUE(peer.Command({{"cmd", how}}));
    ++connection;
    ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == connection; }));
    EXPECT_EQ(rec.Count("disconnect"), connection - 1);
    // The event is raised by the client itself; no server packet announces either kind of loss.
    EXPECT_EQ(rec.Last("disconnect")->source, SocketEventSource::Client);
    auto conn = peer.WaitFor(IsConnection(connection), 5s);
    ASSERT_TRUE(conn);
    EXPECT_EQ((*conn)["headers"]["x-access-token"], "Bearer same");
  }
  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "later"}}));
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("later") == 1; }));
}

TEST_P(SocketIoInterop, ServerGoingAwayAndComingBackIsReconnected) {
  auto first = std::make_unique<Peer>(Gen());
  // Kept for the replacement server, because the client goes on retrying the address it was built
  // with.
  const int port = first->Port();
  SocketIoClient client(FastConfig(first->Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect", "error", "back"});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));

  // Kills the process outright, so no closing packet is sent and the port is left without a
  // listener.
  first->Stop();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("disconnect") == 1; }));
  EXPECT_FALSE(client.IsOpen());
  // While nobody listens, each attempt fails with a plain-text error and is retried.
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("error") >= 2; }));
  EXPECT_EQ(rec.Last("error")->source, SocketEventSource::Client);
  EXPECT_NE(rec.Last("error")->body.find("connect"), std::string::npos) << rec.Last("error")->body;

  Peer second(Gen(), {"--port", std::to_string(port)});
  // If the port could not be taken again the client would never find the new server, so the test
  // stops here with a clear cause.
  ASSERT_EQ(second.Port(), port);
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 2; }));
  // The count is 1, not 2, because a new process starts numbering its connections afresh.
  ASSERT_TRUE(second.WaitFor(IsConnection(1), 5s));
  ASSERT_TRUE(second.Command({{"cmd", "emit"}, {"event", "back"}}));
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("back") == 1; }));
}

TEST_P(SocketIoInterop, ServerThatStopsAnsweringPingsIsDroppedAndRetried) {
  // Short keep-alive terms, in milliseconds, so that a missed answer shows up well within the
  // test's waits.
  Peer peer(Gen(), {"--ping-interval", "150", "--ping-timeout", "300"});
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect"});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));
  // Several ping rounds pass while the server answers.
  auto until = std::chrono::steady_clock::now() + 800ms;
  // The condition looks only at the clock, which turns PumpUntil into "keep polling for 800 ms";
  // that spans about five ping intervals of 150 ms.
  PumpUntil(client, [&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(rec.Count("disconnect"), 0);

  ASSERT_TRUE(peer.Command({{"cmd", "mute"}}));
  // The explicit 5 seconds replaces the default of 10 and leaves wide room over the 150 ms
  // interval plus 300 ms timeout.
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("disconnect") == 1; }, 5s));
  EXPECT_EQ(rec.Last("disconnect")->body, "ping timeout");
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 2; }));
}

TEST_P(SocketIoInterop, UnreadablePacketsAreLoggedAndLaterEventsStillArrive) {
  socketio_test::LogCapture logs;
  Peer peer(Gen());
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect", "deep", "after", "boom"});
  int boomCalls = 0;
  // Counts before it throws, so the test can tell that the handler ran and that its exception
  // neither left Poll nor held back the events after it.
  client.On("boom", [&](const SocketEvent&) {
    ++boomCalls;
    throw std::runtime_error("handler fault");
  });
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));

  // 70 nested arrays inside the event array make 71 levels, beyond the 64 that the decoder
  // accepts.
  const std::string deep = "42[\"deep\"," + std::string(70, '[') + std::string(70, ']') + "]";
  const std::vector<std::string> frames = {
      "42[\"broken\",{\"a\":",  // cut JSON
      "42{\"a\":1}",            // data that is not an array
      "42[17,{}]",              // no event name
      "4",                      // empty Socket.IO packet
      "9hello",                 // unknown Engine.IO type
      "42/admin,[\"x\"]",       // a namespace never joined
      "45-[\"bin\",{\"_placeholder\":true,\"num\":0}]",
      deep,
  };
  // Command returns only after the peer reports the frame done, so the frames go out one by one in
  // this order.
  for (const auto& frame : frames) ASSERT_TRUE(peer.Command({{"cmd", "raw"}, {"frame", frame}}));
  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "boom"}}));
  ASSERT_TRUE(peer.Command({{"cmd", "emit"}, {"event", "after"}, {"body", {{"n", 1}}}}));
  // "after" was sent last on the same connection, so its arrival means the bad frames were already
  // handled and the zero counts below carry weight.
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("after") == 1; }));
  EXPECT_EQ(boomCalls, 1);
  EXPECT_EQ(rec.Count("deep"), 0);
  EXPECT_EQ(rec.Count("disconnect"), 0) << "an unreadable packet is dropped, not the connection";
  EXPECT_TRUE(logs.Contains("refused a packet: event packet with unreadable data"));
  EXPECT_TRUE(logs.Contains("refused a packet: unknown Engine.IO packet type"));
  EXPECT_TRUE(logs.Contains("handler of \"boom\" failed: handler fault"));
}

TEST_P(SocketIoInterop, ServerDisconnectPacketEndsTheSessionUntilConnectIsCalledAgain) {
  Peer peer(Gen());
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect"});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));
  ASSERT_TRUE(peer.WaitFor(IsConnection(1), 5s));

  ASSERT_TRUE(peer.Command({{"cmd", "disconnect"}}));
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("disconnect") == 1; }));
  EXPECT_EQ(rec.Last("disconnect")->body, "io server disconnect");
  // Several backoff periods pass without a new connection.
  auto until = std::chrono::steady_clock::now() + 600ms;
  // 600 ms is three times the 200 ms delay ceiling, so a pending retry would have shown itself.
  PumpUntil(client, [&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(rec.Count("open"), 1);
  // 1 ms is enough because WaitFor first looks through the lines already read; nothing new is
  // being awaited.
  EXPECT_FALSE(peer.WaitFor(IsConnection(2), 1ms));

  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 2; }));
}

TEST_P(SocketIoInterop, TenThousandEventBurstIsDeliveredCompleteAndInOrder) {
  Peer peer(Gen());
  SocketIoClient client(FastConfig(peer.Url()));
  std::vector<int> seen;
  bool inOrder = true;
  // Checks every event as it comes and folds the outcome into one flag, which is tested once the
  // burst is over.
  client.On("seq", [&](const SocketEvent& e) {
    int i = json::parse(e.body)["i"].get<int>();
    // The size of `seen` is the next number due. After 0, 1 and 2 it is 3, so receiving 4 (a loss)
    // or 2 (a repeat) clears the flag.
    if (i != static_cast<int>(seen.size())) inOrder = false;
    // Compares the exact text too, which would expose bytes mixed up between neighbouring events.
    if (e.body != "{\"i\":" + std::to_string(i) + "}") inOrder = false;
    seen.push_back(i);
  });
  Recorder rec;
  rec.Watch(client, {"open"});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));
  ASSERT_TRUE(peer.WaitFor(IsConnection(1), 5s));
  ASSERT_TRUE(peer.Command({{"cmd", "burst"}, {"event", "seq"}, {"count", 10000}}));
  // Uses >= because one Poll may deliver many events; a surplus then fails the exact check below
  // at once and does not run out the 30 seconds.
  ASSERT_TRUE(PumpUntil(client, [&] { return seen.size() >= 10000; }, 30s)) << seen.size();
  EXPECT_EQ(seen.size(), 10000u);
  EXPECT_TRUE(inOrder);
}

TEST_P(SocketIoInterop, CloseStopsRetryingAndLaterEmitsWaitForTheNextConnect) {
  Peer peer(Gen());
  SocketIoClient client(FastConfig(peer.Url()));
  Recorder rec;
  rec.Watch(client, {"open", "disconnect"});
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 1; }));
  client.Close();
  // The outcome of Close is itself delivered as an event, so the client has to be polled once more
  // to see it.
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("disconnect") == 1; }));
  EXPECT_EQ(rec.Last("disconnect")->body, "io client disconnect");
  // Emitted with no session running; the pause below shows that it does not cause a connection by
  // itself.
  client.Emit("stale");
  auto until = std::chrono::steady_clock::now() + 500ms;
  PumpUntil(client, [&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(rec.Count("open"), 1);
  EXPECT_FALSE(peer.WaitFor(IsConnection(2), 1ms));

  // What is emitted while closed waits for the next session (e.g. after a new login).
  client.Connect();
  ASSERT_TRUE(PumpUntil(client, [&] { return rec.Count("open") == 2; }));
  auto stale = peer.WaitFor(IsEvent("stale"), 5s);
  EXPECT_TRUE(stale);
}

// Yields the suffixes socketio2 and socketio4; GoogleTest allows only letters, digits and
// underscores in them.
INSTANTIATE_TEST_SUITE_P(Generations, SocketIoInterop, ::testing::Values("2", "4"),
                         [](const auto& info) { return std::string("socketio") + info.param; });

}  // namespace
