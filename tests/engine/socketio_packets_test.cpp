// Decoding of Engine.IO 3 / Socket.IO frames, the backoff and the address parser: the
// pure parts of the Socket.IO client.
#include <string>

#include <gtest/gtest.h>

#include "engine/socketio/Packets.h"
#include "engine/socketio/SocketIoClient.h"

namespace {

using engine::DecodeFrame;
using engine::Incoming;
using Kind = engine::Incoming::Kind;
using namespace std::chrono_literals;

// Runs the client's decoding, scanning, encoding, backoff and address functions on fixed input and
// compares the results, with no connection or server involved. Most tests walk a table and put the
// current row in SCOPED_TRACE, so a failure names its input. Frames go through DecodeFrame, whose
// `kind` decides which other fields count: event and argument for an event, open for the
// handshake, body for an error or the reason of a refusal. The scan test ties the splitter used on
// frames to the parser used on bodies, and the last test covers the batches that carry events
// between threads.
TEST(SocketIoPackets, FramesDecodeToWhatTheClientActsOn) {
  struct Case {
    std::string frame;
    Kind kind;
    std::string event;
    std::string body;
  };
  // The first digit is the Engine.IO type, and after a 4 (message) the second is the Socket.IO
  // type. So 4212[...] reads as message, event, acknowledgement id 12, then the data.
  const Case cases[] = {
      {"2", Kind::Ping, "", ""},
      {"3", Kind::Pong, "", ""},
      {"1", Kind::Close, "", ""},
      {"6", Kind::Noop, "", ""},
      {"40", Kind::Connect, "", ""},
      {"40/,", Kind::Connect, "", ""},
      {"41", Kind::Disconnect, "", ""},
      {R"(42["gameTurn",{"turn":"u1"}])", Kind::Event, "gameTurn", R"({"turn":"u1"})"},
      {R"(42["selfExitSuccess"])", Kind::Event, "selfExitSuccess", ""},
      // The argument is handed on as the server wrote it, without the space around it;
      // later arguments are dropped.
      {R"(42[ "coinsUpdate" , { "coins" : 5 , "badge" : "gold" } , 7 ])", Kind::Event, "coinsUpdate",
       R"({ "coins" : 5 , "badge" : "gold" })"},
      {R"(42["a\u0062c",[1,"]"]])", Kind::Event, "abc", R"([1,"]"])"},
      // An acknowledgement id before the data is stepped over.
      {R"(4212["chatMessage",{"imageUrl":"e/1.png"}])", Kind::Event, "chatMessage", R"({"imageUrl":"e/1.png"})"},
      {R"(42["unicode",{"t":"\u00f1\ud83c\udccf"}])", Kind::Event, "unicode", R"({"t":"\u00f1\ud83c\udccf"})"},
      {R"(44"not authorized")", Kind::Error, "", "not authorized"},
      {R"(44{"message":"bad"})", Kind::Error, "", R"({"message":"bad"})"},
      {R"(42/admin,["x"])", Kind::OtherNamespace, "", "/admin"},
      {"43[]", Kind::Noop, "", ""},
      {"", Kind::Refused, "", "empty frame"},
      {"7", Kind::Refused, "", "unknown Engine.IO packet type"},
      {"4", Kind::Refused, "", "empty Socket.IO packet"},
      {"49", Kind::Refused, "", "unknown Socket.IO packet type"},
      {R"(42["x",{"a":)", Kind::Refused, "", "event packet with unreadable data"},
      {R"(42{"a":1})", Kind::Refused, "", "event packet without an event name"},
      {R"(42[])", Kind::Refused, "", "event packet without an event name"},
      {R"(42[3,{}])", Kind::Refused, "", "event packet without an event name"},
      {"42[\"bad\",\"\xff\xfe\"]", Kind::Refused, "", "event packet with unreadable data"},
      {R"(451-["b",{"_placeholder":true,"num":0}])", Kind::Refused, "", "binary Socket.IO packets are not supported"},
      {"42" + std::string(20, '9') + "[\"x\"]", Kind::Refused, "", "acknowledgement id too long"},
      {"0not json", Kind::Refused, "", "open packet without a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    Incoming in = DecodeFrame(c.frame);
    EXPECT_EQ(in.kind, c.kind);
    EXPECT_EQ(in.event, c.event);
    // The expected body is compared with the argument for events and with `body` for every other
    // kind; for refusals that is the reason, so the wording is checked too. The explicit
    // string_view gives both branches one type.
    std::string body(in.kind == Kind::Event ? in.argument : std::string_view(in.body));
    EXPECT_EQ(body, c.body);
  }
}

TEST(SocketIoPackets, DepthAndSizeLimitsRefuseBeforeParsing) {
  // Builds an event whose total nesting is `depth`. A depth of 3 gives 42["deep",[[]]]: the event
  // array plus two inside it. The depth must be at least 1, or the unsigned count would wrap.
  auto nested = [](int depth) {
    return "42[\"deep\"," + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "]";
  };
  // The event array itself is one level.
  EXPECT_EQ(DecodeFrame(nested(64)).kind, Kind::Event);
  // One level past the limit of 64, so together with the line above it pins the exact boundary.
  EXPECT_EQ(DecodeFrame(nested(65)).kind, Kind::Refused);
  // Brackets inside strings are text, not nesting.
  std::string quoted = R"(42["s",{"t":")" + std::string(500, '[') + R"("}])";
  // The 500 brackets are far over the limit if counted blindly, so this passes only when the count
  // tracks strings.
  EXPECT_EQ(DecodeFrame(quoted).kind, Kind::Event);
  // A huge nesting costs no stack: it is refused by counting.
  EXPECT_EQ(DecodeFrame(nested(1'000'000)).kind, Kind::Refused);

  engine::PacketLimits small;
  // The limit covers the whole frame including its type digits. The first frame below has 15 bytes
  // and fits into 16; the second has 17 and is refused, although its JSON is valid.
  small.maxPayload = 16;
  EXPECT_EQ(DecodeFrame(R"(42["x",{"a":1}])", small).kind, Kind::Event);
  Incoming big = DecodeFrame(R"(42["x",{"ab":12}])", small);
  EXPECT_EQ(big.kind, Kind::Refused);
  EXPECT_EQ(big.body, "frame larger than the payload limit");
}

// The network thread splits events with its own scan and the handlers read the text with
// the tree reader later: the two must agree on every text, or a body that passed the
// network thread could fail to read (or a good one be refused).
TEST(SocketIoPackets, SplittingScanAcceptsExactlyWhatTheReaderAccepts) {
  // Covers number grammar, values beyond the range of a double, literals, stray commas, escapes,
  // surrogate pairs, malformed UTF-8, and nesting of 64 and 65. No verdict is listed, since only
  // agreement is tested. The text with a NUL passes its length of 6 explicitly, or the string
  // would end at the NUL.
  const std::string texts[] = {
      "{}", "[]", " [ 1 , 2 ] ", "0", "-0", "-0.5e+3", "1E9", "01", "1.", ".5", "-", "1e", "+1",
      "123456789012345678901234567890", "1e308", "1e309", "-1e400", "1e-400", "0.000001",
      std::string(400, '9'), "true", "tru", "nul", "falsey", "null null",
      R"({"a":1,})", R"({"a" 1})", R"({1:2})", R"({"a":1,"b":[true,false,null]})", "[1,]", "[,1]",
      R"("\u00e9")", R"("\ud83c\udccf")", R"("\ud83c")", R"("\udccf")", R"("\ud83c\u0041")",
      R"("\x")", R"("\u12G4")", "\"tab\there\"", "\"\xC3\xA9\"", "\"\xC0\xAF\"", "\"\xE0\x80\xAF\"",
      "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF0\x9F\x83\x8F\"", "\"\xFF\"", "\"\xC3\"",
      "\"unterminated", std::string("\"nul\0\"", 6), "[\"]\"]", R"(["\\"])", R"(["\"])",
      std::string(64, '[') + std::string(64, ']'), std::string(65, '[') + std::string(65, ']'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    engine::JsonScan scan = engine::ScanJsonValue(text, 0);
    // The scan stops at the end of the first value, so whatever follows must be checked here. For
    // "null null" it succeeds at offset 4, but the second word remains and the text does not count
    // as whole.
    const bool whole = scan.Ok() && text.find_first_not_of(" \t\n\r", scan.end) == std::string::npos;
    // Compares only whether each side accepts the text, not the value it reads.
    EXPECT_EQ(whole, engine::ParseUntrustedJson(text).has_value());
  }
}

TEST(SocketIoPackets, OpenPacketKeepAliveTermsAreReadAndClamped) {
  struct Case {
    const char* frame;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds timeout;
  };
  // A term that is missing or not a number falls back to 25000 or 20000 ms. A number out of range
  // is moved to the nearest bound instead: 0 and -4 become 50 ms, 1e300 and 1e12 become 600000 ms.
  const Case cases[] = {
      {R"(0{"sid":"a","upgrades":[],"pingInterval":25000,"pingTimeout":5000})", 25000ms, 5000ms},
      {R"(0{"sid":"a"})", 25000ms, 20000ms},
      {R"(0{"pingInterval":"fast","pingTimeout":null})", 25000ms, 20000ms},
      {R"(0{"pingInterval":0,"pingTimeout":-4})", 50ms, 50ms},
      {R"(0{"pingInterval":1e300,"pingTimeout":1e12})", 600000ms, 600000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    Incoming in = DecodeFrame(c.frame);
    // Fatal, because the `open` fields checked next have meaning only for this kind.
    ASSERT_EQ(in.kind, Kind::Open);
    EXPECT_EQ(in.open.pingInterval, c.interval);
    EXPECT_EQ(in.open.pingTimeout, c.timeout);
  }
  EXPECT_EQ(DecodeFrame(R"(0{"sid":"abc"})").open.sid, "abc");
}

TEST(SocketIoPackets, EventsAreEncodedAsTheServerExpects) {
  // Without a body the array holds the name alone; no null is added as a placeholder.
  EXPECT_EQ(engine::EncodeEvent("gameState"), R"(42["gameState"])");
  // The result is compared as text, so key order matters, and ordered_json keeps the order of
  // insertion.
  EXPECT_EQ(engine::EncodeEvent("requestStatus", nlohmann::ordered_json{{"roomId", "r"}, {"status", false}}),
            R"(42["requestStatus",{"roomId":"r","status":false}])");
  EXPECT_EQ(engine::EncodeEvent("chat", nlohmann::ordered_json{{"emoji", "\xC3\xB1\"\n"}}),
            "42[\"chat\",{\"emoji\":\"\xC3\xB1\\\"\\n\"}]");
  EXPECT_EQ(engine::EncodePing(), "2");
  EXPECT_EQ(engine::EncodePong(), "3");
}

TEST(SocketIoPackets, BackoffFollowsTheReferenceClient) {
  using engine::BackoffDelay;
  // `attempt` counts from 0, so the base delay is 1000 ms times 2 to that power. `unit` is the
  // random draw from 0 up to 1 and supplies both the size and the direction of the spread.
  struct Case {
    unsigned attempt;
    double unit;
    std::chrono::milliseconds delay;
  };
  // 1 s doubling, at most 5 s, spread 0.5: an even tenth of the draw shortens, odd lengthens.
  const Case cases[] = {
      {0, 0.0, 1000ms},   {0, 0.05, 975ms},  {0, 0.15, 1075ms}, {0, 0.99, 1495ms},
      {1, 0.0, 2000ms},   {1, 0.25, 1750ms}, {1, 0.35, 2350ms}, {2, 0.45, 3100ms},
      {2, 0.55, 5000ms},  {3, 0.0, 5000ms},  {3, 0.8, 4800ms},  {60, 0.0, 5000ms},
      {400, 0.3, 5000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << " draw " << c.unit);
    // Draw 0.15 on attempt 0 shifts by 0.15 * 0.5 * 1000 = 75 ms, and its tenth, 1, is odd, giving
    // 1075. The ceiling comes last: attempt 3 with draw 0.8 is 8000 - 3200 = 4800, whereas capping
    // first would give 3000. Attempts 60 and 400 show that huge powers still end at the ceiling.
    EXPECT_EQ(BackoffDelay(c.attempt, 1000ms, 5000ms, 0.5, c.unit), c.delay);
  }
  // With no spread the draw has no effect: 100 ms doubled three times is 800.
  EXPECT_EQ(BackoffDelay(3, 100ms, 10000ms, 0.0, 0.7), 800ms);
  // A draw that is not a number leaves the base delay unchanged.
  EXPECT_EQ(BackoffDelay(0, 1000ms, 5000ms, 0.5, std::nan("")), 1000ms);
}

TEST(SocketIoPackets, AddressesAreParsedWithTheEngineVersionInTheQuery) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    const char* port;
    const char* target;
  };
  // A missing port becomes 443 for wss and 80 for ws, and a missing path becomes /socket.io/. EIO
  // and transport are added only when the query lacks them, after any parameters already there.
  // IPv6 brackets are stripped from the host. Spaces and line breaks are refused, since the target
  // becomes part of an HTTP request.
  const Case cases[] = {
      {"wss://game.example.com:3000/socket.io/?EIO=3&transport=websocket", true, true,
       "game.example.com", "3000", "/socket.io/?EIO=3&transport=websocket"},
      {"ws://127.0.0.1:4000", true, false, "127.0.0.1", "4000", "/socket.io/?EIO=3&transport=websocket"},
      {"ws://localhost/socket.io/?token=none", true, false, "localhost", "80",
       "/socket.io/?token=none&EIO=3&transport=websocket"},
      {"wss://[::1]:8443/io/", true, true, "::1", "8443", "/io/?EIO=3&transport=websocket"},
      {"wss://host", true, true, "host", "443", "/socket.io/?EIO=3&transport=websocket"},
      {"http://host/", false, false, "", "", ""},
      {"ws://:80/", false, false, "", "", ""},
      {"ws://host:99999/", false, false, "", "", ""},
      {"ws://host:8x/", false, false, "", "", ""},
      {"ws://user@host/", false, false, "", "", ""},
      {"ws://host/a b", false, false, "", "", ""},
      {"ws://host/a\r\nX-Evil: 1", false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = engine::ParseSocketUrl(c.url);
    // Fatal, so a row that should have parsed never reaches the dereferences below.
    ASSERT_EQ(url.has_value(), c.ok);
    // Reached without a value only for rows that expect a refusal; their other columns are just
    // fillers.
    if (!url) continue;
    EXPECT_EQ(url->tls, c.tls);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->target, c.target);
  }
}

}  // namespace

namespace {
// The hand-over between the threads: a batch keeps each event's name and body apart
// however the batches are joined, including empty bodies and names.
TEST(SocketIoPackets, EventBatchesKeepNamesAndBodiesApartWhenJoined) {
  using engine::SocketEventBatch;
  using engine::SocketEventSource;
  // `ready` takes over what `filling` has gathered; both start empty.
  SocketEventBatch ready;
  SocketEventBatch filling;
  ready.Add("gameTurn", R"({"turn":"u1"})", SocketEventSource::Server);
  filling.Add("open", "", SocketEventSource::Client);
  // An empty name next to an empty body in the entry before it: only the recorded boundaries can
  // tell the two entries apart.
  filling.Add("", "{}", SocketEventSource::Server);
  filling.Add("deckCard", R"({"card":"dA"})", SocketEventSource::Server);
  // Adds behind the existing entries and empties the source. The moved entries must from now on be
  // read through `ready`, as Name and Body look them up in the batch they are called on.
  ready.Append(filling);
  EXPECT_TRUE(filling.Empty());
  ASSERT_EQ(ready.entries.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"gameTurn", R"({"turn":"u1"})"}, {"open", ""}, {"", "{}"}, {"deckCard", R"({"card":"dA"})"}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ready.Name(ready.entries[i]), expected[i].first);
    EXPECT_EQ(ready.Body(ready.entries[i]), expected[i].second);
  }
  // The origin has to travel with its entry through the join; "open" is the only one here that
  // came from the client.
  EXPECT_EQ(ready.entries[1].source, SocketEventSource::Client);
  // Cleared storage is reused, not given up: the next burst allocates nothing.
  const std::size_t capacity = ready.text.capacity();
  ready.Clear();
  // Shorter than the text held before Clear, so it fits into the kept storage and the capacity
  // must not change.
  ready.Add("gameTurn", R"({"turn":"u2"})", SocketEventSource::Server);
  EXPECT_EQ(ready.text.capacity(), capacity);
}
}  // namespace
