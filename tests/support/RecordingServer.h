#pragma once
// An HTTP(S) server on loopback for tests of anything that talks to the backend. It
// records every request as the server saw it (method, path, headers, the URL-encoded
// form fields in their order, the multipart parts in their order) and answers from a
// script: a queue of replies, then a responder function, then a default reply.
//
// Built on Boost.Beast, which the engine already links: the packaged cpp-httplib is a
// compiled library, and the test programs link the engine's libraries only.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tests {

struct RecordedPart {
  std::string name;
  std::string fileName;     // empty for a text part
  std::string contentType;  // empty when the part named none
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;  // without the query
  std::string target;  // as sent, with the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // empty for multipart requests (see parts)
  std::vector<std::pair<std::string, std::string>> form;  // URL-encoded body, decoded, in order
  std::vector<RecordedPart> parts;                        // multipart body, in order
  bool multipart = false;

  // The first header of that name (names compare without case).
  std::optional<std::string> Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (EqualNoCase(key, name)) return value;
    }
    return std::nullopt;
  }
  // The field names of the form, or of the multipart parts, in the order sent.
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> names;
    if (multipart) {
      for (const auto& part : parts) names.push_back(part.name);
    } else {
      for (const auto& field : form) names.push_back(field.first);
    }
    return names;
  }
  std::optional<std::string> Field(const std::string& name) const {
    for (const auto& [key, value] : form) {
      if (key == name) return value;
    }
    for (const auto& part : parts) {
      if (part.name == name) return part.content;
    }
    return std::nullopt;
  }

  static bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }
};

struct ScriptedReply {
  int status = 200;
  std::string body = R"({"success":true,"message":""})";
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // Held back this long before answering (cut short when the server stops).
  std::chrono::milliseconds delay{0};
  // Sent in chunks without a length, as a streaming server would.
  bool chunked = false;
};

class RecordingServer {
 public:
  struct Tls {
    std::string certFile;
    std::string keyFile;
  };
  using Responder = std::function<std::optional<ScriptedReply>(const RecordedRequest&)>;

  explicit RecordingServer(std::optional<Tls> tls = std::nullopt)
      : acceptor_(io_), tls_(tls.has_value()) {
    namespace net = boost::asio;
    if (tls) {
      ssl_ = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
      ssl_->use_certificate_chain_file(tls->certFile);
      ssl_->use_private_key_file(tls->keyFile, net::ssl::context::pem);
    }
    const net::ip::tcp::endpoint where(net::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(where.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(where);
    acceptor_.listen(net::socket_base::max_listen_connections);
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
  }

  ~RecordingServer() {
    std::vector<std::thread> connections;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      // shutdown() wakes a thread blocked in accept or read on that socket; closing it
      // from here would race with the thread that owns it.
      ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
      for (int fd : openSockets_) ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    acceptThread_.join();
    {
      std::lock_guard lock(mutex_);
      connections.swap(connections_);
    }
    for (auto& t : connections) t.join();
  }

  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/" (or https), ending with a slash like the backend's base.
  std::string BaseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/";
  }

  // Replies used once each, in order, before the responder and the default.
  void Script(ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
  }
  // Asked when the script is empty; returning nothing falls through to the default.
  void SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }
  void SetDefaultReply(ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    default_ = std::move(reply);
  }

  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  // The last request; throws when there is none, so a test fails instead of crashing.
  RecordedRequest Last() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) throw std::runtime_error("RecordingServer: no request recorded");
    return requests_.back();
  }
  // Blocks until `count` requests have been recorded or `limit` has passed.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    script_.clear();
  }

  // Undoes the encoding of an application/x-www-form-urlencoded body, keeping order.
  static std::vector<std::pair<std::string, std::string>> DecodeForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (body.empty()) return fields;
    std::size_t start = 0;
    while (start <= body.size()) {
      std::size_t end = body.find('&', start);
      if (end == std::string_view::npos) end = body.size();
      const std::string_view pair = body.substr(start, end - start);
      const std::size_t eq = pair.find('=');
      const std::string_view name = eq == std::string_view::npos ? pair : pair.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      fields.emplace_back(Unescape(name), Unescape(value));
      start = end + 1;
    }
    return fields;
  }

 private:
  using Tcp = boost::asio::ip::tcp;
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  void AcceptLoop() {
    while (true) {
      boost::system::error_code ec;
      Tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if (ec) continue;
      openSockets_.insert(socket.native_handle());
      connections_.emplace_back([this, s = std::move(socket)]() mutable { Serve(std::move(s)); });
    }
  }

  void Serve(Tcp::socket socket) {
    const int fd = socket.native_handle();
    // The socket stays open until its number has left openSockets_, so that number
    // cannot be handed to a new connection while the old one is still listed.
    std::optional<boost::beast::ssl_stream<Tcp::socket&>> tls;
    if (ssl_) {
      tls.emplace(socket, *ssl_);
      boost::system::error_code ec;
      tls->handshake(boost::asio::ssl::stream_base::server, ec);
      if (!ec) Exchange(*tls);
      tls->shutdown(ec);
    } else {
      Exchange(socket);
    }
    std::lock_guard lock(mutex_);
    openSockets_.erase(fd);
  }

  // Requests of one connection, one after another, while the client keeps it open.
  template <class Stream>
  void Exchange(Stream& stream) {
    namespace http = boost::beast::http;
    boost::beast::flat_buffer buffer;
    while (true) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(64u * 1024u * 1024u);
      boost::system::error_code ec;
      http::read(stream, buffer, parser, ec);
      if (ec) return;
      Request req = parser.release();
      const bool keepAlive = req.keep_alive();
      const ScriptedReply reply = Answer(Record(req));
      if (!Reply(stream, req, reply, keepAlive)) return;
      if (!keepAlive) return;
    }
  }

  RecordedRequest Record(const Request& req) {
    RecordedRequest rec;
    rec.method = std::string(req.method_string());
    rec.target = std::string(req.target());
    rec.path = rec.target.substr(0, rec.target.find('?'));
    for (const auto& field : req) rec.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    const std::string contentType = rec.Header("Content-Type").value_or("");
    if (contentType.rfind("multipart/form-data", 0) == 0) {
      rec.multipart = true;
      rec.parts = SplitMultipart(req.body(), Parameter(contentType, "boundary"));
    } else {
      rec.body = req.body();
      if (rec.method != "GET" && rec.method != "HEAD") rec.form = DecodeForm(rec.body);
    }
    return rec;
  }

  ScriptedReply Answer(const RecordedRequest& rec) {
    ScriptedReply reply;
    std::unique_lock lock(mutex_);
    requests_.push_back(rec);
    changed_.notify_all();
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    } else {
      std::optional<ScriptedReply> answer;
      if (responder_) {
        Responder responder = responder_;
        lock.unlock();
        answer = responder(rec);
        lock.lock();
      }
      reply = answer ? std::move(*answer) : default_;
    }
    if (reply.delay.count() > 0) changed_.wait_for(lock, reply.delay, [&] { return stopping_; });
    return reply;
  }

  template <class Stream>
  bool Reply(Stream& stream, const Request& req, const ScriptedReply& reply, bool keepAlive) {
    namespace http = boost::beast::http;
    http::response<http::string_body> res(static_cast<http::status>(reply.status), req.version());
    res.set(http::field::content_type, reply.contentType);
    for (const auto& [key, value] : reply.headers) res.set(key, value);
    res.keep_alive(keepAlive);
    if (req.method() == http::verb::head) {
      res.content_length(reply.body.size());
      http::response_serializer<http::string_body> head(res);
      boost::system::error_code ec;
      http::write_header(stream, head, ec);
      return !ec;
    }
    res.body() = reply.body;
    if (reply.chunked) {
      res.chunked(true);
    } else {
      res.prepare_payload();
    }
    boost::system::error_code ec;
    http::write(stream, res, ec);
    return !ec;
  }

  // `name=value` of a header such as `multipart/form-data; boundary=xyz`, quotes removed.
  static std::string Parameter(std::string_view header, std::string_view name) {
    std::size_t at = 0;
    while ((at = header.find(name, at)) != std::string_view::npos) {
      const bool starts = at == 0 || header[at - 1] == ' ' || header[at - 1] == ';';
      at += name.size();
      if (!starts || at >= header.size() || header[at] != '=') continue;
      ++at;
      if (at < header.size() && header[at] == '"') {
        const std::size_t close = header.find('"', at + 1);
        return std::string(header.substr(at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
      }
      const std::size_t end = header.find(';', at);
      return std::string(header.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    }
    return {};
  }

  static std::vector<RecordedPart> SplitMultipart(std::string_view body, const std::string& boundary) {
    std::vector<RecordedPart> parts;
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + boundary;
    std::size_t at = body.find(delimiter);
    while (at != std::string_view::npos) {
      at += delimiter.size();
      if (body.substr(at, 2) == "--") break;  // the closing delimiter
      if (body.substr(at, 2) == "\r\n") at += 2;
      const std::size_t headersEnd = body.find("\r\n\r\n", at);
      if (headersEnd == std::string_view::npos) break;
      const std::size_t next = body.find("\r\n" + delimiter, headersEnd + 4);
      if (next == std::string_view::npos) break;
      RecordedPart part;
      std::string_view headers = body.substr(at, headersEnd - at);
      while (!headers.empty()) {
        const std::size_t eol = headers.find("\r\n");
        const std::string_view line = headers.substr(0, eol);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
          std::string key(line.substr(0, colon));
          std::string value(line.substr(colon + 1));
          value.erase(0, value.find_first_not_of(' '));
          if (RecordedRequest::EqualNoCase(key, "Content-Disposition")) {
            part.name = Parameter(value, "name");
            part.fileName = Parameter(value, "filename");
          } else if (RecordedRequest::EqualNoCase(key, "Content-Type")) {
            part.contentType = value;
          }
        }
        if (eol == std::string_view::npos) break;
        headers.remove_prefix(eol + 2);
      }
      part.content = std::string(body.substr(headersEnd + 4, next - headersEnd - 4));
      parts.push_back(std::move(part));
      at = next + 2;
    }
    return parts;
  }

  static std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out.push_back(' ');
      } else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
        out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
        i += 2;
      } else {
        out.push_back(text[i]);
      }
    }
    return out;
  }

  boost::asio::io_context io_;
  Tcp::acceptor acceptor_;
  std::unique_ptr<boost::asio::ssl::context> ssl_;
  bool tls_;
  int port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::set<int> openSockets_;
  std::vector<std::thread> connections_;
  std::vector<RecordedRequest> requests_;
  std::deque<ScriptedReply> script_;
  Responder responder_;
  ScriptedReply default_;
};

// Runs `poll` (a client's per-frame step) until `done` holds or `limit` passes; the
// network works on its own threads, so this waits for real I/O, not for game time.
template <class Poll, class Done>
bool PollUntil(Poll&& poll, Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    poll();
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace tests
