#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/Network.h"
#include "engine/http/ImageCodec.h"

namespace engine {

namespace {

void GlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A header is refused rather than sent when it could end the header block early or
// split into two headers: a value from the server (a token, say) must not be able to add
// its own headers to the request.
bool HeaderIsSafe(const std::string& name, const std::string& value) {
  if (name.empty() || HasLineBreakOrNul(name) || HasLineBreakOrNul(value)) return false;
  return name.find_first_of(": \t") == std::string::npos;
}

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::string UrlEncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body.push_back('&');
    body += Escape(name);
    body.push_back('=');
    body += Escape(value);
  }
  return body;
}

// ---------------------------------------------------------------------------------------

struct HttpClient::Impl {
  // One transfer, owned by the worker from the moment it is picked up.
  struct Job {
    HttpRequestId id = 0;
    HttpRequest request;
    bool decodePicture = false;
    PictureCover cover;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::string body;
    std::size_t limit = 0;
    bool cutOff = false;
    bool sizeJudged = false;  // pictures: the header has been read (or given up on)
    bool pictureTooLarge = false;
    int redirectsLeft = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Job() {
      if (mime) curl_mime_free(mime);
      if (headers) curl_slist_free_all(headers);
      if (easy) curl_easy_cleanup(easy);
    }
  };

  struct Finished {
    HttpRequestId id = 0;
    HttpResponse response;
    Sprite picture;
  };

  // Callbacks stay on the main thread: whatever they capture is created, run and
  // destroyed there.
  struct Waiting {
    Callback plain;
    TextureCallback texture;
  };

  // libcurl and its TLS library are set up by the worker at the first transfer that goes
  // out: a run without the network (or that never asks) does not pay for loading the TLS
  // configuration, and the thread that creates a client never waits for it.
  explicit Impl(HttpClientSettings s) : settings(std::move(s)) {
    worker = std::thread([this] { Run(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    Wake();
    worker.join();
    if (multi) curl_multi_cleanup(multi);
  }

  // Worker only: the transfer machinery, made once.
  bool EnsureCurl() {
    if (multi) return true;
    GlobalInitOnce();
    LoadAuthorities();
    CURLM* made = curl_multi_init();
    if (!made) return false;
    std::lock_guard lock(mutex);
    multi = made;
    return true;
  }

  // Before the first transfer the worker sleeps on the condition; after it, in libcurl's
  // poll, which only libcurl's wake-up ends early.
  void Wake() {
    CURLM* m = nullptr;
    {
      std::lock_guard lock(mutex);
      m = multi;
    }
    if (m) {
      curl_multi_wakeup(m);
    } else {
      workToDo.notify_one();
    }
  }

  void LoadAuthorities() {
    if (settings.extraCaFile.empty()) return;
    std::string extra;
    if (!ReadWholeFile(settings.extraCaFile, extra) || extra.empty()) {
      // Fail closed: without the extra authority the default checks still apply.
      log::Error("HttpClient: cannot read the extra certificate authority file " +
                 settings.extraCaFile);
      return;
    }
    // The system bundle goes in the same blob, so that adding a test authority never
    // withdraws trust from the real ones; the blob avoids a combined file on disk.
    std::string system;
    CURL* probe = curl_easy_init();
    char* defaultBundle = nullptr;
    if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &defaultBundle) == CURLE_OK &&
        defaultBundle) {
      ReadWholeFile(defaultBundle, system);
    }
    if (probe) curl_easy_cleanup(probe);
    if (!system.empty() && system.back() != '\n') system.push_back('\n');
    caBlob = system + extra;
  }

  // ---- worker thread -----------------------------------------------------------------

  void Run() {
    std::vector<std::unique_ptr<Job>> incoming;
    std::vector<HttpRequestId> cancels;
    while (true) {
      {
        std::unique_lock lock(mutex);
        if (!multi) workToDo.wait(lock, [this] { return stopping || !queued.empty() || !cancelled.empty(); });
        if (stopping) break;
        incoming.swap(queued);
        cancels.swap(cancelled);
      }
      for (auto& job : incoming) Start(std::move(job));
      incoming.clear();
      for (HttpRequestId id : cancels) Abandon(id);
      cancels.clear();
      if (!multi) continue;

      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Job* job = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
        if (job) Complete(job->id, msg->data.result);
      }
      // A request queued while the machinery was being made was announced on the
      // condition, not to libcurl: it is picked up before any wait.
      bool more = false;
      {
        std::lock_guard lock(mutex);
        more = stopping || !queued.empty() || !cancelled.empty();
      }
      if (!more) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, job] : active) curl_multi_remove_handle(multi, job->easy);
    active.clear();
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto* job = static_cast<Job*>(context);
    const size_t length = size * count;
    if (length > job->limit - job->body.size()) {
      job->cutOff = true;
      return 0;  // anything but `length` aborts the transfer
    }
    job->body.append(data, length);
    if (job->decodePicture && !job->sizeJudged) {
      // A picture over the cap is dropped as soon as its header says so, so that forty
      // of them never sit in memory whole.
      const auto verdict = JudgePictureSize(reinterpret_cast<const std::uint8_t*>(job->body.data()), job->body.size());
      if (verdict == PictureSize::TooLarge) {
        job->pictureTooLarge = true;
        return 0;
      }
      // A header this far in is not coming; the decoder has the last word.
      job->sizeJudged = verdict == PictureSize::Fits || job->body.size() > (256u << 10);
    }
    return length;
  }

  void Start(std::unique_ptr<Job> job) {
    const HttpRequestId id = job->id;
    const HttpRequest& req = job->request;
    if (!network::IsUp()) {
      Fail(id, network::kDownReason);
      return;
    }
    for (const auto& [name, value] : req.headers) {
      if (!HeaderIsSafe(name, value)) {
        Fail(id, "refused: a request header name or value holds a line break or is malformed");
        return;
      }
    }
    if (!EnsureCurl()) {
      Fail(id, "cannot start the transfer machinery");
      return;
    }
    job->easy = curl_easy_init();
    if (!job->easy) {
      Fail(id, "cannot create a transfer");
      return;
    }
    job->limit = settings.maxResponseBytes;
    CURL* e = job->easy;
    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, job.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, job.get());
    // Addresses come from the server (picture paths); nothing but web protocols, so a
    // "file://" or "gopher://" address reads nothing local and reaches nothing odd.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Each hop is judged in Redirect(); libcurl would re-send the headers anywhere.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    job->redirectsLeft = std::max(0, settings.maxRedirects);
    // A declared length over the limit is refused before the body is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job->limit));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Tarquell");
    if (!caBlob.empty()) {
      curl_blob blob{caBlob.data(), caBlob.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    {
      const double seconds = req.timeoutSeconds.value_or(settings.timeoutSeconds);
      if (std::isfinite(seconds) && seconds > 0) {
        const double ms = std::ceil(seconds * 1000.0);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                         ms >= static_cast<double>(LONG_MAX) ? LONG_MAX : static_cast<long>(ms));
      } else {
        log::Warning("HttpClient: ignoring a time-out that is not a positive number");
      }
    }

    for (const auto& [name, value] : req.headers) {
      // "Name;" is libcurl's spelling of a header sent with an empty value ("Name:"
      // would remove the header instead).
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      job->headers = curl_slist_append(job->headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a large form.
    job->headers = curl_slist_append(job->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, job->headers);

    switch (req.method) {
      case HttpMethod::Get:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
      case HttpMethod::Head:
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        break;
      case HttpMethod::Post:
        if (req.file) {
          job->mime = curl_mime_init(e);
          for (const auto& [name, value] : req.fields) {
            curl_mimepart* part = curl_mime_addpart(job->mime);
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
          }
          const HttpFilePart& file = *req.file;
          curl_mimepart* part = curl_mime_addpart(job->mime);
          curl_mime_name(part, file.fieldName.c_str());
          curl_mime_filename(part, file.fileName.c_str());
          curl_mime_type(part, file.contentType.empty() ? "application/octet-stream"
                                                        : file.contentType.c_str());
          curl_mime_data(part, reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
          curl_easy_setopt(e, CURLOPT_MIMEPOST, job->mime);
        } else {
          const std::string body = UrlEncodeForm(req.fields);
          curl_easy_setopt(e, CURLOPT_POST, 1L);
          curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
          curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }
        break;
    }

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      Fail(id, "cannot start the transfer");
      return;
    }
    active.emplace(id, std::move(job));
  }

  void Abandon(HttpRequestId id) {
    auto it = active.find(id);
    if (it == active.end()) return;
    curl_multi_remove_handle(multi, it->second->easy);
    active.erase(it);
  }

  void Fail(HttpRequestId id, std::string why) {
    Finished done;
    done.id = id;
    done.response.error = std::move(why);
    Deliver(std::move(done));
  }

  // The origin of an address: scheme, host and port (the default one when none is
  // written), lower-case. Empty when the address does not parse.
  static std::string Origin(const char* url) {
    CURLU* parsed = curl_url();
    std::string origin;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
      char* scheme = nullptr;
      char* host = nullptr;
      char* port = nullptr;
      if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
          curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
          curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        origin = std::string(scheme) + "://" + host + ":" + port;
        for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      curl_free(scheme);
      curl_free(host);
      curl_free(port);
    }
    if (parsed) curl_url_cleanup(parsed);
    return origin;
  }

  static bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  }

  // A finished transfer that answered with a redirect: starts the next hop and returns
  // true, or returns false with `why` set when the hop is refused (and `why` empty when
  // there is nowhere to go: the redirect answer is then the result).
  bool Redirect(Job& job, long status, std::string& why) {
    char* next = nullptr;
    char* current = nullptr;
    curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &next);
    curl_easy_getinfo(job.easy, CURLINFO_EFFECTIVE_URL, &current);
    if (!next || !*next) return false;  // no location: the answer itself is the result
    if (job.redirectsLeft <= 0) {
      why = "too many redirects";
      return false;
    }
    const std::string from = Origin(current ? current : job.request.url.c_str());
    const std::string to = Origin(next);
    if (from.empty() || to.empty()) {
      why = "refused: a redirect to an address that does not parse";
      return false;
    }
    if (from.rfind("https:", 0) == 0 && to.rfind("https:", 0) != 0) {
      why = "refused: a redirect from https to " + to.substr(0, to.find(':'));
      return false;
    }
    if (to.rfind("http:", 0) != 0 && to.rfind("https:", 0) != 0) {
      why = "refused: a redirect to a scheme other than http or https";
      return false;
    }
    HttpRequest& req = job.request;
    const bool keepsMethod = status == 307 || status == 308;
    const bool sendsBody = req.method == HttpMethod::Post && keepsMethod;
    if (to != from) {
      if (req.redirects == HttpRedirects::SameOrigin) {
        why = "refused: a redirect to another origin (" + to + ")";
        return false;
      }
      // The headers (a token among them) and a form were meant for the first server.
      if (sendsBody) {
        why = "refused: a redirect that would send the form to another origin (" + to + ")";
        return false;
      }
      req.headers.clear();
      if (job.headers) curl_slist_free_all(job.headers);
      job.headers = curl_slist_append(nullptr, "Expect:");
      curl_easy_setopt(job.easy, CURLOPT_HTTPHEADER, job.headers);
    }
    --job.redirectsLeft;
    const std::string target = next;  // `next` belongs to the handle being reset
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_setopt(job.easy, CURLOPT_URL, target.c_str());
    req.url = target;
    // 301, 302 and 303 turn a POST into a GET without its form, as browsers do.
    if (req.method == HttpMethod::Post && !keepsMethod) {
      req.method = HttpMethod::Get;
      curl_easy_setopt(job.easy, CURLOPT_HTTPGET, 1L);
    }
    job.body.clear();
    job.cutOff = false;
    job.sizeJudged = false;
    job.errorText[0] = '\0';
    if (curl_multi_add_handle(multi, job.easy) != CURLM_OK) {
      why = "cannot follow the redirect";
      return false;
    }
    return true;
  }

  void Complete(HttpRequestId id, CURLcode result) {
    auto it = active.find(id);
    if (it == active.end()) return;
    if (result == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(it->second->easy, CURLINFO_RESPONSE_CODE, &status);
      if (IsRedirect(status)) {
        std::string why;
        if (Redirect(*it->second, status, why)) return;  // the job stays active
        if (!why.empty()) {
          curl_multi_remove_handle(multi, it->second->easy);
          active.erase(it);
          Fail(id, why);
          return;
        }
      }
    }
    std::unique_ptr<Job> job = std::move(it->second);
    active.erase(it);
    curl_multi_remove_handle(multi, job->easy);

    Finished done;
    done.id = id;
    HttpResponse& r = done.response;
    if (!network::IsUp()) {
      r.error = network::kDownReason;  // whatever came through before the network went
    } else if (job->pictureTooLarge) {
      r.error = "refused: a picture of more than " + std::to_string(kMaxPicturePixels) + " pixels";
      r.pictureRefused = true;
    } else if (job->cutOff || result == CURLE_FILESIZE_EXCEEDED) {
      r.cutOff = true;
      r.pictureRefused = job->decodePicture;
      r.error = "response larger than " + std::to_string(job->limit) + " bytes";
    } else if (result != CURLE_OK) {
      r.error = job->errorText[0] ? job->errorText : curl_easy_strerror(result);
    } else {
      long status = 0;
      curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
      r.status = status;
      r.body = std::move(job->body);
      if (r.status == 0) r.error = "no HTTP status";
    }
    if (!r.error.empty()) {
      r.status = 0;
      r.body.clear();
    } else if (job->decodePicture && r.status >= 200 && r.status < 300) {
      if (auto picture = DecodePicture(reinterpret_cast<const std::uint8_t*>(r.body.data()),
                                       r.body.size(), job->cover)) {
        picture->source = job->request.url;
        done.picture = std::make_shared<const Picture>(std::move(*picture));
      } else {
        r.pictureRefused = true;
      }
    }
    Deliver(std::move(done));
  }

  HttpRequestId Queue(std::unique_ptr<Job> job) {
    const HttpRequestId id = job->id;
    {
      std::lock_guard lock(mutex);
      queued.push_back(std::move(job));
    }
    Wake();
    return id;
  }

  void Deliver(Finished done) {
    std::lock_guard lock(mutex);
    finished.push_back(std::move(done));
  }

  // ---- shared --------------------------------------------------------------------------

  HttpClientSettings settings;
  std::string caBlob;
  CURLM* multi = nullptr;  // made and used by the worker; written under the mutex
  std::thread worker;

  std::mutex mutex;  // guards the four members below, and the writing of `multi`
  std::condition_variable workToDo;
  bool stopping = false;
  std::vector<std::unique_ptr<Job>> queued;
  std::vector<HttpRequestId> cancelled;
  std::vector<Finished> finished;

  // Worker only.
  std::unordered_map<HttpRequestId, std::unique_ptr<Job>> active;

  // Main thread only.
  std::unordered_map<HttpRequestId, Waiting> waiting;
  HttpRequestId nextId = 1;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// ---------------------------------------------------------------------------------------

HttpClient::HttpClient(HttpClientSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

HttpClient::~HttpClient() {
  *impl_->alive = false;
  impl_.reset();  // joins the worker before the callbacks are destroyed
}

HttpRequestId HttpClient::Send(HttpRequest request, Callback done) {
  auto job = std::make_unique<Impl::Job>();
  job->id = impl_->nextId++;
  job->request = std::move(request);
  impl_->waiting[job->id].plain = std::move(done);
  return impl_->Queue(std::move(job));
}

HttpRequestId HttpClient::GetTexture(std::string url, TextureCallback done,
                                     std::vector<std::pair<std::string, std::string>> headers, PictureCover cover) {
  auto job = std::make_unique<Impl::Job>();
  job->id = impl_->nextId++;
  job->request.method = HttpMethod::Get;
  job->request.url = std::move(url);
  job->request.headers = std::move(headers);
  job->request.redirects = HttpRedirects::AnyOrigin;
  job->decodePicture = true;
  job->cover = cover;
  impl_->waiting[job->id].texture = std::move(done);
  return impl_->Queue(std::move(job));
}

void HttpClient::Cancel(HttpRequestId id) {
  if (impl_->waiting.erase(id) == 0) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancelled.push_back(id);
  }
  impl_->Wake();
}

void HttpClient::Poll() {
  std::vector<Impl::Finished> done;
  {
    std::lock_guard lock(impl_->mutex);
    done.swap(impl_->finished);
  }
  // A callback may destroy this client; `alive` tells, without touching freed memory.
  const std::shared_ptr<bool> alive = impl_->alive;
  for (auto& item : done) {
    if (!*alive) return;
    auto it = impl_->waiting.find(item.id);
    if (it == impl_->waiting.end()) continue;  // cancelled
    Impl::Waiting entry = std::move(it->second);
    impl_->waiting.erase(it);
    try {
      if (entry.texture) {
        entry.texture(item.response, std::move(item.picture));
      } else if (entry.plain) {
        entry.plain(item.response);
      }
    } catch (const std::exception& ex) {
      // One faulty callback must not swallow the completions queued after it.
      log::Error(std::string("HttpClient: a completion callback threw: ") + ex.what());
    }
  }
}

std::size_t HttpClient::Pending() const { return impl_->waiting.size(); }

const HttpClientSettings& HttpClient::Settings() const { return impl_->settings; }

}  // namespace engine
