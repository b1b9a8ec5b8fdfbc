#pragma once
// Engine.IO protocol 3 and Socket.IO (protocol of the 2.x generation) packets as they
// travel in WebSocket text frames. Decoding is pure so that the network thread, the
// benchmarks and the fuzzers run exactly the same code.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/socketio/SafeJson.h"

namespace engine {

// Largest frame or packet accepted from a server: what current servers allow by default.
inline constexpr std::size_t kMaxSocketPayload = 1024 * 1024;

enum class EnginePacketType : char {
  Open = '0',
  Close = '1',
  Ping = '2',
  Pong = '3',
  Message = '4',
  Upgrade = '5',
  Noop = '6',
};

enum class SocketPacketType : char {
  Connect = '0',
  Disconnect = '1',
  Event = '2',
  Ack = '3',
  Error = '4',
  BinaryEvent = '5',
  BinaryAck = '6',
};

struct PacketLimits {
  std::size_t maxPayload = kMaxSocketPayload;
  int maxDepth = kMaxJsonDepth;
};

// The keep-alive terms of an Engine.IO open packet.
struct OpenTerms {
  std::string sid;
  std::chrono::milliseconds pingInterval{25000};
  std::chrono::milliseconds pingTimeout{20000};
};

// What one received text frame means to the client. An event is split, not parsed:
// `event` and `argument` are views into the decoded frame (or into `decodedEvent`), valid
// while the frame is, so the network thread builds no tree and copies nothing.
struct Incoming {
  enum class Kind {
    Open,           // open: `open` holds the keep-alive terms
    Close,          // the server closes the transport
    Ping,           // the server pings (answered with a pong)
    Pong,           // answer to our ping
    Noop,           // nothing to do (noop, upgrade)
    Connect,        // Socket.IO connect of the default namespace
    Disconnect,     // Socket.IO disconnect of the default namespace
    Event,          // `event` and `argument`, the first argument's JSON text (empty without one)
    Error,          // Socket.IO error packet: `body` is its data as text
    OtherNamespace, // a packet for a namespace this client never joined
    Refused,        // not understood or over a limit: `body` says why; nothing else is done
  };
  Kind kind = Kind::Refused;
  OpenTerms open;
  std::string_view event;
  // The argument exactly as the server wrote it, checked to be one well-formed JSON
  // value within the depth limit; later arguments are checked and dropped.
  std::string_view argument;
  std::string body;
  // An event name written with escapes, decoded (rare: every name in use is plain).
  std::string decodedEvent;

  Incoming() = default;
  // `event` may point into `decodedEvent`, so copies re-point it.
  Incoming(const Incoming& other) { *this = other; }
  Incoming& operator=(const Incoming& other);
};

// Compact JSON text; never throws (invalid UTF-8 is replaced, though parsed input has none).
std::string CompactJson(const nlohmann::json& value);

// Decodes one text frame. Never throws; anything unexpected is `Refused` with a reason.
Incoming DecodeFrame(std::string_view frame, const PacketLimits& limits = {});

// Keep-alive values from a server are clamped to this range so that a zero or absurd
// value can neither flood the link with pings nor disable the liveness check.
inline constexpr std::chrono::milliseconds kMinPingValue{50};
inline constexpr std::chrono::milliseconds kMaxPingValue{10 * 60 * 1000};

// Frames sent by the client.
std::string EncodePing();
std::string EncodePong();
// An event of the default namespace: the name alone, or the name and one JSON object.
std::string EncodeEvent(std::string_view event);
std::string EncodeEvent(std::string_view event, const nlohmann::ordered_json& body);

// Reconnection backoff of the reference client: `base` doubled per attempt (attempt 0
// is the first retry), spread by `randomization` using `unit` in [0, 1), capped at `max`.
std::chrono::milliseconds BackoffDelay(unsigned attempt, std::chrono::milliseconds base,
                                       std::chrono::milliseconds max, double randomization,
                                       double unit);

}  // namespace engine
