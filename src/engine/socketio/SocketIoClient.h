#pragma once
// Socket.IO client for servers that speak Engine.IO protocol 3 over WebSocket (Socket.IO
// 2.x servers, and later servers with EIO3 enabled), on Boost.Beast.
//
// Threads: the transport, keep-alive pings and reconnection timers run on the client's
// own network thread, on real time. Everything the caller sees happens on the thread
// that calls Poll(): received events, and the client's own "open", "disconnect" and
// "error" notifications, are queued and delivered there, in arrival order. The other
// member functions may be called from that same thread at any time; none of them blocks
// on the network.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/socketio/Packets.h"

namespace engine {

// A parsed ws:// or wss:// address.
struct SocketUrl {
  bool tls = false;
  std::string host;    // without brackets for IPv6
  std::string port;    // "80" / "443" when not given
  std::string target;  // path and query, with the Engine.IO version in the query
};
std::optional<SocketUrl> ParseSocketUrl(std::string_view url);

struct SocketIoConfig {
  // ws:// or wss:// address; "EIO=3&transport=websocket" is added when the query does
  // not name an Engine.IO version.
  std::string url;

  // Reconnection while a connection is wanted. The defaults are the reference client's.
  bool reconnection = true;
  std::chrono::milliseconds reconnectionDelay{1000};
  std::chrono::milliseconds reconnectionDelayMax{5000};
  double randomizationFactor = 0.5;
  // Draws in [0, 1) for the backoff's spread; empty means a generator seeded from the
  // system. Called on the network thread.
  std::function<double()> random;

  // Time allowed for TCP connect, TLS, the WebSocket handshake and the Engine.IO open.
  std::chrono::milliseconds connectTimeout{20000};

  PacketLimits limits;

  // wss: certificates are verified against the system's trust store; a PEM file named
  // here is trusted in addition (tests use it for their own authority).
  std::string extraCaFile;
};

// Where a delivered notification comes from.
enum class SocketEventSource {
  Server,  // an event packet sent by the server
  Client,  // the client's own "open", "disconnect" or transport "error"
};

struct SocketEvent {
  std::string name;
  // Server events: the JSON text of the event's first argument as the server wrote it
  // (checked to be well formed and within the depth limit), empty without one.
  // Client notifications: a plain text ("disconnect": the reason; "error": what failed).
  std::string body;
  SocketEventSource source = SocketEventSource::Server;
};

// Events as the network thread hands them over: names and bodies back to back in one
// text, so a whole read burst crosses threads as one batch, and the batches' storage is
// passed back and forth rather than allocated per event.
struct SocketEventBatch {
  struct Entry {
    std::size_t nameAt = 0;
    std::size_t nameSize = 0;
    std::size_t bodySize = 0;  // the body follows the name
    SocketEventSource source = SocketEventSource::Server;
  };
  std::string text;
  std::vector<Entry> entries;

  void Add(std::string_view name, std::string_view body, SocketEventSource source);
  // Moves `other`'s events to the end of this batch and empties `other`.
  void Append(SocketEventBatch& other);
  void Clear() {
    text.clear();
    entries.clear();
  }
  bool Empty() const { return entries.empty(); }
  std::string_view Name(const Entry& e) const { return std::string_view(text).substr(e.nameAt, e.nameSize); }
  std::string_view Body(const Entry& e) const {
    return std::string_view(text).substr(e.nameAt + e.nameSize, e.bodySize);
  }
};

class SocketIoClient {
 public:
  using Handler = std::function<void(const SocketEvent&)>;

  // Names of the client's own notifications.
  static constexpr std::string_view kOpen = "open";
  static constexpr std::string_view kDisconnect = "disconnect";
  static constexpr std::string_view kError = "error";

  explicit SocketIoClient(SocketIoConfig config);
  ~SocketIoClient();
  SocketIoClient(const SocketIoClient&) = delete;
  SocketIoClient& operator=(const SocketIoClient&) = delete;

  // Header of the WebSocket handshake, used from the next connection attempt on. A name
  // or value with a line break is refused (logged) so that no header can be injected.
  void SetHeader(std::string name, std::string value);

  // Starts connecting in the background and keeps the connection up (reconnecting)
  // until Close(). Calling it while already wanted does nothing.
  void Connect();
  // Closes the channel and stops retrying. Events still queued are delivered by the next
  // Poll(), followed by "disconnect" if the channel was open.
  void Close();

  // One handler per event name; a later call replaces it, an empty handler removes it.
  void On(std::string event, Handler handler);

  // Sends an event with no body or with one JSON object. Queued while the channel is
  // down and sent in order once it is up.
  void Emit(std::string_view event);
  void Emit(std::string_view event, const nlohmann::ordered_json& body);

  // Delivers everything queued since the last call. A handler that throws is logged and
  // the remaining events are still delivered.
  void Poll();

  // True between the delivery of "open" and of "disconnect" (as seen through Poll()).
  bool IsOpen() const { return open_; }

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  std::unordered_map<std::string, std::shared_ptr<Handler>> handlers_;
  SocketEventBatch delivering_;
  // Reused for every delivered event, so that delivering allocates nothing once warm.
  SocketEvent current_;
  bool open_ = false;
  bool polling_ = false;
  std::uint64_t networkWatch_ = 0;
};

}  // namespace engine
