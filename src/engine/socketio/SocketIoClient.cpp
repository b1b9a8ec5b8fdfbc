#include "engine/socketio/SocketIoClient.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/Log.h"
#include "engine/Network.h"

namespace engine {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::optional<SocketUrl> ParseSocketUrl(std::string_view url) {
  SocketUrl out;
  if (url.starts_with("wss://")) {
    out.tls = true;
    url.remove_prefix(6);
  } else if (url.starts_with("ws://")) {
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  std::size_t slash = url.find_first_of("/?");
  std::string_view authority = url.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view port;
  if (authority.starts_with("[")) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    std::size_t colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) return std::nullopt;
  if (!port.empty()) {
    if (port.size() > 5) return std::nullopt;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    int value = std::stoi(std::string(port));
    if (value < 1 || value > 65535) return std::nullopt;
    out.port = std::string(port);
  } else {
    out.port = out.tls ? "443" : "80";
  }
  for (char c : rest) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
  }
  std::string target = rest.empty() ? std::string("/socket.io/") : std::string(rest);
  if (target[0] == '?') target = "/socket.io/" + target;
  std::size_t query = target.find('?');
  if (query == std::string::npos) {
    target += "?EIO=3&transport=websocket";
  } else if (target.find("EIO=", query) == std::string::npos) {
    target += (target.back() == '?' || target.back() == '&') ? "" : "&";
    target += "EIO=3&transport=websocket";
  }
  out.target = std::move(target);
  return out;
}

namespace {

bool IsIpAddress(const std::string& host) {
  boost::system::error_code ec;
  net::ip::make_address(host, ec);
  return !ec;
}

std::string Describe(std::string_view stage, const boost::system::error_code& ec) {
  std::string text(stage);
  text += ": ";
  text += ec.message();
  return text;
}

// One connection attempt and, if it succeeds, the life of that transport.
class Session {
 public:
  virtual ~Session() = default;
  virtual void Start() = 0;
  virtual void Send(std::string frame) = 0;
  // Closes at once; no callback follows.
  virtual void Abort() = 0;
};

}  // namespace

struct SocketIoClient::Impl {
  explicit Impl(SocketIoConfig cfg)
      : config(std::move(cfg)),
        reconnectTimer(ioc),
        pingTimer(ioc),
        heartbeatTimer(ioc) {
    if (!config.random) {
      auto gen = std::make_shared<std::mt19937_64>(std::random_device{}());
      config.random = [gen] { return std::uniform_real_distribution<double>(0.0, 1.0)(*gen); };
    }
    url = ParseSocketUrl(config.url);
    if (!url) log::Error("Socket.IO: unusable address; the client will not connect");
    // A TLS context (and with it the trust store) costs memory and most of a start-up; a
    // ws:// address never needs one.
    if (url && url->tls) {
      tls.emplace(ssl::context::tls_client);
      tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
      tls->set_verify_mode(ssl::verify_peer);
      boost::system::error_code ec;
      tls->set_default_verify_paths(ec);
      if (ec) log::Warning("Socket.IO: system trust store unavailable: " + ec.message());
      if (!config.extraCaFile.empty()) {
        tls->load_verify_file(config.extraCaFile, ec);
        if (ec) log::Warning("Socket.IO: extra certificate authority not loaded: " + ec.message());
      }
    }
  }

  // --- Shared with the polling thread. ---
  std::mutex mutex;
  SocketEventBatch ready;             // guarded by `mutex`
  std::atomic<bool> hasReady{false};  // lets an idle Poll() skip the lock

  // --- Network thread only from here on. ---
  // Events of the current read burst, handed over in one go when the burst ends.
  SocketEventBatch filling;
  // A burst that never pauses is handed over in pieces of this size, so the main thread
  // is never starved by a server that keeps sending.
  static constexpr std::size_t kBatchEvents = 4096;
  static constexpr std::size_t kBatchBytes = 1024 * 1024;

  // The client's own notifications.
  void Deliver(std::string_view name, std::string_view text) {
    filling.Add(name, text, SocketEventSource::Client);
  }
  void DeliverServerEvent(std::string_view name, std::string_view argument) {
    filling.Add(name, argument, SocketEventSource::Server);
    if (filling.entries.size() >= kBatchEvents || filling.text.size() >= kBatchBytes) Flush();
  }
  void Flush() {
    if (filling.Empty()) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (ready.Empty()) {
      // The common case: the storage the main thread gave back is reused for the next burst.
      std::swap(ready, filling);
    } else {
      ready.Append(filling);
    }
    hasReady.store(true, std::memory_order_release);
  }
  // Runs the network thread: after each wake-up every handler that is ready runs (every
  // frame already buffered is read), and only then is the burst handed over.
  //
  // After a burst that brought frames the thread pauses before reading again, so that
  // the next read takes what arrived meanwhile in one piece. Woken for every packet, a
  // reader makes the sender pay a wake-up per packet and contends with it for the socket;
  // against a busy server that costs more than the whole client's work. Events wait for
  // the main thread's next frame anyway, so a pause far shorter than a frame delays
  // nothing that the game sees; a first event after a quiet spell wakes the thread at once.
  static constexpr auto kGatherPause = std::chrono::milliseconds(3);
  std::size_t burstFrames = 0;
  void Run() {
    while (ioc.run_one() > 0) {
      for (;;) {
        while (ioc.poll_one() > 0) {
        }
        Flush();
        if (std::exchange(burstFrames, 0) == 0 || ioc.stopped()) break;
        std::this_thread::sleep_for(kGatherPause);
      }
    }
    Flush();
  }

  SocketIoConfig config;
  std::optional<SocketUrl> url;
  net::io_context ioc{1};  // one thread runs it; declared before everything that uses it, so it is destroyed last
  std::optional<ssl::context> tls;  // wss only
  net::steady_timer reconnectTimer;
  net::steady_timer pingTimer;
  net::steady_timer heartbeatTimer;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::thread thread;

  std::vector<std::pair<std::string, std::string>> headers;
  bool wanted = false;
  bool reconnectPending = false;
  unsigned attempts = 0;
  std::shared_ptr<Session> session;
  std::uint64_t sessionId = 0;
  bool engineOpen = false;
  bool namespaceOpen = false;
  OpenTerms terms;
  Clock::time_point heartbeatDeadline;
  bool heartbeatArmed = false;
  std::uint64_t heartbeatArm = 0;
  std::deque<std::string> pending;

  void StartSession();
  void OnSessionFrame(std::uint64_t id, std::string_view frame);
  void OnSessionEnded(std::uint64_t id, std::string reason);
  void EndTransport(std::string reason, bool retry);
  void ScheduleReconnect();
  void ArmHeartbeat(Clock::duration after);
  void ArmHeartbeatTimer();
  void ArmPing();
  void SendNow(std::string frame);

  void Connect() {
    if (wanted) return;
    wanted = true;
    attempts = 0;
    if (!session && !reconnectPending) StartSession();
  }

  void Close() {
    wanted = false;
    pending.clear();
    if (reconnectPending) {
      reconnectPending = false;
      reconnectTimer.cancel();
    }
    if (session) EndTransport("io client disconnect", false);
  }

  void Emit(std::string frame) {
    if (session && namespaceOpen) {
      session->Send(std::move(frame));
    } else {
      pending.push_back(std::move(frame));
    }
  }

  // The network switch: going down ends the transport as a drop would; coming back
  // retries at once instead of waiting out the backoff.
  void OnNetwork(bool up) {
    if (!up) {
      if (session) EndTransport(network::kDownReason, true);
    } else if (wanted && reconnectPending) {
      reconnectTimer.cancel();
      attempts = 0;
      StartSession();
    }
  }

  void Shutdown() {
    wanted = false;
    reconnectPending = false;
    reconnectTimer.cancel();
    pingTimer.cancel();
    heartbeatTimer.cancel();
    if (session) {
      session->Abort();
      session.reset();
    }
    work.reset();
  }
};

namespace {

constexpr std::size_t kReadPiece = 64 * 1024;

// A stream that reads `Next` in pieces of a fixed size and hands them out in the smaller
// reads that its caller makes. Writes pass straight through.
template <class Next>
class ReadBuffered {
 public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;

  template <class... Args>
  explicit ReadBuffered(std::size_t capacity, Args&&... args)
      : next_(std::forward<Args>(args)...), buffer_(capacity) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return net::async_initiate<Handler, void(boost::system::error_code, std::size_t)>(
        [this](auto done, const MutableBuffers& into) {
          if (start_ < end_) {
            // Completions never run inside the call that starts them.
            const std::size_t n = net::buffer_copy(into, net::buffer(buffer_.data() + start_, end_ - start_));
            start_ += n;
            auto ex = net::get_associated_executor(done, get_executor());
            net::post(ex, beast::bind_front_handler(std::move(done), boost::system::error_code{}, n));
            return;
          }
          next_.async_read_some(net::buffer(buffer_),
                                [this, done = std::move(done), into](boost::system::error_code ec,
                                                                     std::size_t got) mutable {
                                  start_ = 0;
                                  end_ = ec ? 0 : got;
                                  const std::size_t n =
                                      net::buffer_copy(into, net::buffer(buffer_.data(), end_));
                                  start_ = n;
                                  std::move(done)(ec, n);
                                });
        },
        handler, buffers);
  }

  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

 private:
  Next next_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The WebSocket layer closes its transport through these; the buffer has nothing of its
// own to close.
template <class Next>
void teardown(beast::role_type role, ReadBuffered<Next>& stream, boost::system::error_code& ec) {
  using beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}
template <class Next, class Handler>
void async_teardown(beast::role_type role, ReadBuffered<Next>& stream, Handler&& handler) {
  using beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

template <bool Tls>
class WsSession final : public Session, public std::enable_shared_from_this<WsSession<Tls>> {
  // The io_context's own executor rather than the type-erased default: every read goes
  // through it, and erasing it costs a copy and a destruction per operation.
  using Lowest = beast::basic_stream<tcp, net::io_context::executor_type>;
  // The WebSocket layer reads 1536 bytes at a time; below it, plain TCP is read in large
  // pieces, so a burst costs a system call per piece rather than per few frames. (TLS
  // already reads whole records into a buffer of its own.)
  using Next = std::conditional_t<Tls, beast::ssl_stream<Lowest>, ReadBuffered<Lowest>>;
  using Stream = websocket::stream<Next>;

 public:
  WsSession(SocketIoClient::Impl* owner, std::uint64_t id, SocketUrl url,
            std::vector<std::pair<std::string, std::string>> headers)
      : owner_(owner),
        id_(id),
        url_(std::move(url)),
        headers_(std::move(headers)),
        resolver_(owner->ioc),
        ws_(MakeStream(owner)) {}

  void Start() override {
    resolver_.async_resolve(url_.host, url_.port,
                            [self = this->shared_from_this()](auto ec, auto results) {
                              self->OnResolve(ec, results);
                            });
  }

  void Send(std::string frame) override {
    if (ended_) return;
    writes_.push_back(std::move(frame));
    if (!writing_) DoWrite();
  }

  void Abort() override {
    ended_ = true;
    resolver_.cancel();
    beast::get_lowest_layer(ws_).close();
  }

 private:
  static Stream MakeStream(SocketIoClient::Impl* owner) {
    if constexpr (Tls) {
      return Stream(owner->ioc.get_executor(), *owner->tls);
    } else {
      return Stream(kReadPiece, owner->ioc.get_executor());
    }
  }

  void Fail(std::string reason) {
    if (ended_) return;
    Abort();
    owner_->OnSessionEnded(id_, std::move(reason));
  }

  void OnResolve(boost::system::error_code ec, tcp::resolver::results_type results) {
    if (ended_) return;
    if (ec) return Fail(Describe("resolve", ec));
    beast::get_lowest_layer(ws_).expires_after(owner_->config.connectTimeout);
    beast::get_lowest_layer(ws_).async_connect(
        results, [self = this->shared_from_this()](auto ec2, auto) { self->OnConnect(ec2); });
  }

  void OnConnect(boost::system::error_code ec) {
    if (ended_) return;
    if (ec) return Fail(Describe("connect", ec));
    if constexpr (Tls) {
      auto& stream = ws_.next_layer();
      if (!IsIpAddress(url_.host) &&
          !SSL_set_tlsext_host_name(stream.native_handle(), url_.host.c_str())) {
        return Fail("TLS: server name not accepted");
      }
      stream.set_verify_callback(ssl::host_name_verification(url_.host));
      stream.async_handshake(ssl::stream_base::client,
                             [self = this->shared_from_this()](auto ec2) { self->OnTls(ec2); });
    } else {
      DoHandshake();
    }
  }

  void OnTls(boost::system::error_code ec) {
    if (ended_) return;
    if (ec) return Fail(Describe("TLS handshake", ec));
    DoHandshake();
  }

  void DoHandshake() {
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = owner_->config.connectTimeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [headers = headers_](websocket::request_type& req) {
          req.set(http::field::user_agent, "tarquell-socketio");
          for (const auto& [name, value] : headers) req.set(name, value);
        }));
    ws_.read_message_max(owner_->config.limits.maxPayload);
    ws_.text(true);
    std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    host += ":" + url_.port;
    ws_.async_handshake(response_, host, url_.target,
                        [self = this->shared_from_this()](auto ec) { self->OnHandshake(ec); });
  }

  void OnHandshake(boost::system::error_code ec) {
    if (ended_) return;
    if (ec) {
      std::string reason = Describe("WebSocket handshake", ec);
      if (response_.result_int() != 0 && response_.result() != http::status::switching_protocols) {
        reason += " (HTTP " + std::to_string(response_.result_int()) + ")";
      }
      return Fail(std::move(reason));
    }
    DoRead();
  }

  void DoRead() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](auto ec, std::size_t) {
      self->OnRead(ec);
    });
  }

  void OnRead(boost::system::error_code ec) {
    if (ended_) return;
    if (!network::IsUp()) return Fail(network::kDownReason);
    if (ec) {
      if (ec == websocket::error::message_too_big) {
        log::Warning("Socket.IO: refused a frame larger than " +
                     std::to_string(owner_->config.limits.maxPayload) + " bytes");
        return Fail("frame too large");
      }
      if (ec == websocket::error::closed || ec == net::error::eof ||
          ec == net::error::connection_reset) {
        return Fail("transport close");
      }
      return Fail(Describe("read", ec));
    }
    if (ws_.got_text()) {
      auto data = buffer_.cdata();
      owner_->OnSessionFrame(id_, std::string_view(static_cast<const char*>(data.data()), data.size()));
    } else {
      log::Warning("Socket.IO: ignored a binary frame");
    }
    buffer_.clear();
    if (!ended_) DoRead();
  }

  void DoWrite() {
    writing_ = true;
    ws_.async_write(net::buffer(writes_.front()),
                    [self = this->shared_from_this()](auto ec, std::size_t) { self->OnWrite(ec); });
  }

  void OnWrite(boost::system::error_code ec) {
    writing_ = false;
    if (ended_) return;
    if (ec) return Fail(Describe("write", ec));
    writes_.pop_front();
    if (!writes_.empty()) DoWrite();
  }

  SocketIoClient::Impl* owner_;
  std::uint64_t id_;
  SocketUrl url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  tcp::resolver resolver_;
  Stream ws_;
  beast::flat_buffer buffer_;
  websocket::response_type response_;
  std::deque<std::string> writes_;
  bool writing_ = false;
  bool ended_ = false;
};

}  // namespace

void SocketIoClient::Impl::StartSession() {
  reconnectPending = false;
  if (!wanted || session) return;
  if (!url) {
    Deliver(kError, "unusable address");
    return;
  }
  if (!network::IsUp()) {
    Deliver(kError, network::kDownReason);
    ScheduleReconnect();
    return;
  }
  ++sessionId;
  engineOpen = false;
  namespaceOpen = false;
  if (url->tls) {
    session = std::make_shared<WsSession<true>>(this, sessionId, *url, headers);
  } else {
    session = std::make_shared<WsSession<false>>(this, sessionId, *url, headers);
  }
  // Until the Engine.IO open arrives, the connect time-out is the liveness limit.
  ArmHeartbeat(config.connectTimeout);
  session->Start();
}

void SocketIoClient::Impl::ArmHeartbeat(Clock::duration after) {
  heartbeatDeadline = Clock::now() + after;
  // A deadline that only moves later is checked when the timer fires; re-arming the
  // timer for every received packet would cost a cancellation per packet.
  if (heartbeatArmed && heartbeatTimer.expiry() <= heartbeatDeadline) return;
  ArmHeartbeatTimer();
}

void SocketIoClient::Impl::ArmHeartbeatTimer() {
  heartbeatArmed = true;
  heartbeatTimer.expires_at(heartbeatDeadline);
  const std::uint64_t arm = ++heartbeatArm;
  const std::uint64_t id = sessionId;
  heartbeatTimer.async_wait([this, arm, id](boost::system::error_code ec) {
    if (arm != heartbeatArm) return;  // superseded by a later arming
    heartbeatArmed = false;
    if (ec || id != sessionId || !session) return;
    if (Clock::now() < heartbeatDeadline) {
      ArmHeartbeatTimer();
      return;
    }
    EndTransport(engineOpen ? "ping timeout" : "connect timeout", true);
  });
}

void SocketIoClient::Impl::ArmPing() {
  pingTimer.expires_after(terms.pingInterval);
  std::uint64_t id = sessionId;
  pingTimer.async_wait([this, id](boost::system::error_code ec) {
    if (ec || id != sessionId || !session || !engineOpen) return;
    SendNow(EncodePing());
    ArmHeartbeat(terms.pingTimeout);
  });
}

void SocketIoClient::Impl::SendNow(std::string frame) {
  if (session) session->Send(std::move(frame));
}

void SocketIoClient::Impl::OnSessionFrame(std::uint64_t id, std::string_view frame) {
  if (id != sessionId || !session) return;
  ++burstFrames;
  Incoming in = DecodeFrame(frame, config.limits);
  if (!engineOpen && in.kind != Incoming::Kind::Open) {
    log::Warning("Socket.IO: packet before the Engine.IO open ignored");
    return;
  }
  if (engineOpen) ArmHeartbeat(terms.pingInterval + terms.pingTimeout);
  switch (in.kind) {
    case Incoming::Kind::Open:
      if (engineOpen) return;
      engineOpen = true;
      terms = in.open;
      attempts = 0;
      Deliver(kOpen, {});
      ArmHeartbeat(terms.pingInterval + terms.pingTimeout);
      ArmPing();
      return;
    case Incoming::Kind::Close:
      EndTransport("transport close", true);
      return;
    case Incoming::Kind::Ping:
      SendNow(EncodePong());
      return;
    case Incoming::Kind::Pong:
      ArmPing();
      return;
    case Incoming::Kind::Connect:
      if (namespaceOpen) return;
      namespaceOpen = true;
      while (!pending.empty() && session) {
        session->Send(std::move(pending.front()));
        pending.pop_front();
      }
      return;
    case Incoming::Kind::Disconnect:
      // As the reference client does: a disconnect sent by the server is deliberate, so
      // retrying would only fight it. A new Connect() starts again.
      log::Info("Socket.IO: the server ended the session; not reconnecting");
      wanted = false;
      EndTransport("io server disconnect", false);
      return;
    case Incoming::Kind::Event:
      DeliverServerEvent(in.event, in.argument);
      return;
    case Incoming::Kind::Error:
      Deliver(kError, "server error: " + in.body);
      return;
    case Incoming::Kind::OtherNamespace:
      log::Warning("Socket.IO: ignored a packet for namespace " + in.body);
      return;
    case Incoming::Kind::Refused:
      log::Warning("Socket.IO: refused a packet: " + in.body);
      return;
    case Incoming::Kind::Noop:
      return;
  }
}

void SocketIoClient::Impl::OnSessionEnded(std::uint64_t id, std::string reason) {
  if (id != sessionId || !session) return;
  EndTransport(std::move(reason), true);
}

void SocketIoClient::Impl::EndTransport(std::string reason, bool retry) {
  if (session) {
    session->Abort();
    session.reset();
  }
  ++sessionId;  // every late callback of the old transport is now stale
  pingTimer.cancel();
  heartbeatTimer.cancel();
  heartbeatArmed = false;
  ++heartbeatArm;
  const bool wasOpen = engineOpen;
  engineOpen = false;
  namespaceOpen = false;
  if (wasOpen) {
    log::Info("Socket.IO: disconnected (" + reason + ")");
    Deliver(kDisconnect, reason);
  } else {
    log::Warning("Socket.IO: connection failed (" + reason + ")");
    Deliver(kError, reason);
  }
  if (retry) ScheduleReconnect();
}

void SocketIoClient::Impl::ScheduleReconnect() {
  if (!wanted || !config.reconnection || reconnectPending) return;
  auto delay = BackoffDelay(attempts, config.reconnectionDelay, config.reconnectionDelayMax,
                            config.randomizationFactor, config.random());
  ++attempts;
  reconnectPending = true;
  reconnectTimer.expires_after(delay);
  reconnectTimer.async_wait([this](boost::system::error_code ec) {
    if (ec || !reconnectPending) return;
    StartSession();
  });
}

// --- The caller's side. ---

SocketIoClient::SocketIoClient(SocketIoConfig config)
    : impl_(std::make_shared<Impl>(std::move(config))) {
  impl_->work.emplace(net::make_work_guard(impl_->ioc));
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
  networkWatch_ = network::Watch([impl = impl_.get()](bool up) {
    net::post(impl->ioc, [impl, up] { impl->OnNetwork(up); });
  });
}

SocketIoClient::~SocketIoClient() {
  network::Unwatch(networkWatch_);
  Impl* impl = impl_.get();
  net::post(impl->ioc, [impl] { impl->Shutdown(); });
  if (impl->thread.joinable()) impl->thread.join();
}

void SocketIoClient::SetHeader(std::string name, std::string value) {
  auto unsafe = [](const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos;
  };
  if (name.empty() || unsafe(name) || unsafe(value)) {
    // The value may be a credential: name the header, never the value.
    log::Error("Socket.IO: refused handshake header with a line break: " +
               (unsafe(name) ? std::string("(unprintable name)") : name));
    return;
  }
  Impl* impl = impl_.get();
  net::post(impl->ioc, [impl, name = std::move(name), value = std::move(value)]() mutable {
    for (auto& header : impl->headers) {
      if (beast::iequals(header.first, name)) {
        header.second = std::move(value);
        return;
      }
    }
    impl->headers.emplace_back(std::move(name), std::move(value));
  });
}

void SocketIoClient::Connect() {
  Impl* impl = impl_.get();
  net::post(impl->ioc, [impl] { impl->Connect(); });
}

void SocketIoClient::Close() {
  Impl* impl = impl_.get();
  net::post(impl->ioc, [impl] { impl->Close(); });
}

void SocketIoClient::On(std::string event, Handler handler) {
  if (!handler) {
    handlers_.erase(event);
    return;
  }
  handlers_[std::move(event)] = std::make_shared<Handler>(std::move(handler));
}

void SocketIoClient::Emit(std::string_view event) {
  Impl* impl = impl_.get();
  net::post(impl->ioc, [impl, frame = EncodeEvent(event)]() mutable { impl->Emit(std::move(frame)); });
}

void SocketIoClient::Emit(std::string_view event, const nlohmann::ordered_json& body) {
  Impl* impl = impl_.get();
  net::post(impl->ioc,
            [impl, frame = EncodeEvent(event, body)]() mutable { impl->Emit(std::move(frame)); });
}

void SocketIoClient::Poll() {
  if (polling_) return;  // a handler that polls again would deliver events out of order
  polling_ = true;
  if (impl_->hasReady.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::swap(delivering_, impl_->ready);  // hands back the storage of the last batch
    impl_->hasReady.store(false, std::memory_order_relaxed);
  }
  for (const SocketEventBatch::Entry& entry : delivering_.entries) {
    current_.name.assign(delivering_.Name(entry));
    current_.body.assign(delivering_.Body(entry));
    current_.source = entry.source;
    if (current_.source == SocketEventSource::Client) {
      if (current_.name == kOpen) open_ = true;
      if (current_.name == kDisconnect) open_ = false;
    }
    auto it = handlers_.find(current_.name);
    if (it == handlers_.end()) continue;
    // Holding the handler keeps it alive if it replaces or removes itself.
    std::shared_ptr<Handler> handler = it->second;
    try {
      (*handler)(current_);
    } catch (const std::exception& e) {
      log::Error("Socket.IO: handler of \"" + current_.name + "\" failed: " + e.what());
    } catch (...) {
      log::Error("Socket.IO: handler of \"" + current_.name + "\" failed");
    }
  }
  delivering_.Clear();
  polling_ = false;
}

void SocketEventBatch::Add(std::string_view name, std::string_view body, SocketEventSource source) {
  Entry entry;
  entry.nameAt = text.size();
  entry.nameSize = name.size();
  entry.bodySize = body.size();
  entry.source = source;
  text.append(name);
  text.append(body);
  entries.push_back(entry);
}

void SocketEventBatch::Append(SocketEventBatch& other) {
  const std::size_t shift = text.size();
  text.append(other.text);
  for (Entry entry : other.entries) {
    entry.nameAt += shift;
    entries.push_back(entry);
  }
  other.Clear();
}

}  // namespace engine
