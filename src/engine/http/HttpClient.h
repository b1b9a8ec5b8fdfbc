#pragma once
// Asynchronous HTTP on libcurl. One multi handle runs on a worker thread; the main thread
// only queues requests and, once per frame, collects finished ones through Poll(), which
// runs their callbacks. Callbacks therefore never run on the worker, never run inside
// Send(), and never run after the client is gone.
//
// Everything a response carries comes from outside the program: the body is capped at
// `maxResponseBytes`, only http and https are spoken (also across redirects), and a
// header that would smuggle a line break is refused before anything is sent.
//
// Redirects are followed here, not by libcurl, so that each hop is judged: https never
// falls back to http, and a hop to another origin (scheme, host, port) either ends the
// request (API calls: the token and the form were meant for one server) or, for
// pictures, goes on as a plain GET without the request's headers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Assets.h"
#include "engine/http/ImageCodec.h"

namespace engine {

enum class HttpMethod { Get, Post, Head };

// Where a redirect may lead.
enum class HttpRedirects {
  SameOrigin,  // a redirect to another origin fails the request
  AnyOrigin,   // followed, but without the request's headers or body
};

// A request may wait this long for its whole transfer unless it says otherwise: a server
// that accepts the connection and never answers must not hold a request open forever.
inline constexpr double kDefaultRequestTimeoutSeconds = 30;

// The one file of a multipart form.
struct HttpFilePart {
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  std::vector<std::uint8_t> bytes;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  // POST only. Without a file: the body, URL-encoded in this order. With a file: the
  // text parts of a multipart form, in this order, followed by the file.
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<HttpFilePart> file;
  // Whole-transfer limit in seconds; none takes the client's default.
  std::optional<double> timeoutSeconds;
  HttpRedirects redirects = HttpRedirects::SameOrigin;
};

struct HttpResponse {
  long status = 0;     // HTTP status; 0 when the transfer failed
  std::string body;    // empty when the transfer failed
  std::string error;   // why the transfer failed; empty on success
  bool cutOff = false; // the body passed the size limit (a transfer failure as well)
  // A picture request answered with bytes that are no picture the decoder accepts
  // (damaged, over the size caps, over the body limit): asking again gets the same.
  bool pictureRefused = false;

  bool TransportOk() const { return error.empty(); }
};

struct HttpClientSettings {
  std::size_t maxResponseBytes = 8u * 1024u * 1024u;
  // A PEM file of one more authority to trust next to the system's, for tests that run
  // https on loopback with their own certificates. Empty in the game.
  std::string extraCaFile;
  int maxRedirects = 5;
  // For requests that name no time-out of their own (picture downloads among them).
  double timeoutSeconds = kDefaultRequestTimeoutSeconds;
};

using HttpRequestId = std::uint64_t;

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;
  // `picture` is set only for a 2xx answer whose body decodes as a PNG or JPEG image.
  using TextureCallback = std::function<void(const HttpResponse&, Sprite picture)>;

  explicit HttpClient(HttpClientSettings settings = {});
  // Abandons whatever is in flight; its callbacks are dropped without running.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues the request and returns at once. `done` runs in a later Poll(), exactly once,
  // unless the request is cancelled or the client destroyed first.
  HttpRequestId Send(HttpRequest request, Callback done);
  // A GET whose body is decoded (off the main thread) as a PNG or JPEG picture. Picture
  // addresses may redirect to another host (a storage service); the hop carries none of
  // `headers`. A picture larger than `cover` is decoded at the size that covers it.
  HttpRequestId GetTexture(std::string url, TextureCallback done,
                           std::vector<std::pair<std::string, std::string>> headers = {}, PictureCover cover = {});
  // The callback of `id` will not run; its transfer is abandoned. Unknown ids are ignored.
  void Cancel(HttpRequestId id);

  // Main thread, once per frame: runs the callback of every request finished since the
  // last call, in the order they finished. A callback may send new requests (they finish
  // in a later Poll) and may cancel others.
  void Poll();

  // Requests sent whose callbacks have not run yet (nor been cancelled).
  std::size_t Pending() const;

  const HttpClientSettings& Settings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The body of an application/x-www-form-urlencoded form, fields in the given order.
std::string UrlEncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace engine
