// The HTTP client against a recording server on loopback: what goes on the wire, what
// comes back, when callbacks run, and how it behaves when the other side misbehaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/HttpClient.h"
#include "engine/http/ImageCodec.h"
#include "support/PictureBombs.h"
#include "support/RecordingServer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

using engine::HttpClient;
using engine::HttpClientSettings;
using engine::HttpMethod;
using engine::HttpRequest;
using engine::HttpResponse;
using tests::RecordingServer;
using tests::ScriptedReply;
using ::testing::ElementsAre;
using ::testing::Pair;

// Exercises the HTTP client over loopback, then checks the picture codec and the form encoder
// directly, with no server. In the usual path a test scripts a reply on the server, builds a
// request with Make and hands it to Call, which polls until the callback has stored the response;
// the test then compares that response with what the server recorded. Replies have to be scripted
// before the request goes out. Tests about callback timing, cancelling or lifetime drive Send and
// Poll themselves, because Call hides those steps. GoogleTest builds a new fixture for each test,
// so server and client state is not carried from one test to the next.
class HttpClientTest : public ::testing::Test {
 protected:
  // The default argument lets GoogleTest build the fixture with no arguments, while a derived
  // fixture can pass its own settings before the client is created.
  explicit HttpClientTest(HttpClientSettings settings = {}) : client_(std::make_unique<HttpClient>(settings)) {}

  // Sends and polls until the callback has run.
  HttpResponse Call(HttpRequest request) {
    // The optional separates "no callback yet" from a response with status 0 and an empty body, so
    // a failed transfer ends the wait just as a good one does.
    std::optional<HttpResponse> got;
    client_->Send(std::move(request), [&](const HttpResponse& r) { got = r; });
    EXPECT_TRUE(tests::PollUntil([&] { client_->Poll(); }, [&] { return got.has_value(); }));
    // A wait that runs out is recorded by the EXPECT above but does not leave the function, so
    // callers then get a default response and go on with their own checks.
    return got.value_or(HttpResponse{});
  }

  HttpRequest Make(HttpMethod method, const std::string& path) {
    HttpRequest r;
    r.method = method;
    // The base address already ends in a slash, so paths are given without a leading one: "x" is
    // recorded by the server as "/x".
    r.url = server_.BaseUrl() + path;
    return r;
  }

  // Declared before the client on purpose: members are destroyed in reverse order, so the client
  // ends its transfers while the server is still up.
  RecordingServer server_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, MethodsPathsHeadersStatusAndBodyReachBothSides) {
  struct Case {
    HttpMethod method;
    const char* expectMethod;
    int status;
    std::string body;
    std::string expectBody;  // HEAD brings no body
  };
  // The error statuses matter here. An answer of 500, 404 or 401 is still a completed exchange, so
  // TransportOk() holds and the body arrives unchanged, be it JSON or an HTML error page.
  const std::vector<Case> cases = {
      {HttpMethod::Get, "GET", 200, R"({"success":true})", R"({"success":true})"},
      {HttpMethod::Post, "POST", 500, R"({"success":false,"message":"boom"})", R"({"success":false,"message":"boom"})"},
      {HttpMethod::Get, "GET", 404, "<!DOCTYPE html>", "<!DOCTYPE html>"},
      {HttpMethod::Head, "HEAD", 204, "", ""},
      {HttpMethod::Post, "POST", 401, R"({"message":"expired"})", R"({"message":"expired"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectMethod + std::string(" ") + std::to_string(c.status));
    server_.Clear();
    server_.Script({.status = c.status, .body = c.body});
    HttpRequest req = Make(c.method, "api/v1/user/getProfile");
    req.headers = {{"x-access-token", "Bearer abc.def"}, {"language", "sw"}};
    HttpResponse r = Call(req);
    EXPECT_TRUE(r.TransportOk()) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.expectBody);
    EXPECT_FALSE(r.cutOff);
    auto seen = server_.Last();
    EXPECT_EQ(seen.method, c.expectMethod);
    EXPECT_EQ(seen.path, "/api/v1/user/getProfile");
    EXPECT_EQ(seen.Header("x-access-token"), "Bearer abc.def");
    EXPECT_EQ(seen.Header("language"), "sw");
  }
}

TEST_F(HttpClientTest, EmptyHeaderValueIsSentNotDropped) {
  // A missing token is sent as an empty header, which the backend tells from no header.
  HttpRequest req = Make(HttpMethod::Get, "x");
  req.headers = {{"x-access-token", ""}};
  Call(req);
  // Header() yields an optional, and an empty optional does not equal "". A header that was
  // dropped on the way therefore fails this check, while one sent with an empty value passes.
  EXPECT_EQ(server_.Last().Header("x-access-token"), "");
}

TEST_F(HttpClientTest, FormFieldsKeepTheirOrderAndSurviveEncoding) {
  HttpRequest req = Make(HttpMethod::Post, "api/v1/user/login");
  // Each entry strains the encoding differently: separators and percent signs inside a value, an
  // empty value, multi-byte UTF-8, and the name "type" used twice. A container that sorts or
  // merges names would lose the order or the second "type".
  req.fields = {{"type", "guest"},
                {"userName", "a&b=c d+e%f"},
                {"deviceToken", ""},
                {"language", "sw"},
                {"emoji", "\xF0\x9F\x83\x8F \xC3\xA9"},
                {"type", "second"}};
  Call(req);
  auto seen = server_.Last();
  EXPECT_FALSE(seen.multipart);
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
  // Compares the whole decoded list at once, so a changed order, a lost duplicate and a wrongly
  // escaped byte all fail here.
  EXPECT_EQ(seen.form, req.fields);
}

TEST_F(HttpClientTest, MultipartSendsTextPartsInOrderThenTheFile) {
  HttpRequest req = Make(HttpMethod::Post, "api/v1/user/editProfile");
  req.fields = {{"fullName", "Amani Ndege"}, {"userName", "amani"}, {"month", "3"}};
  // Binary on purpose. The zero at index 4 would end a copy made as a C string after four bytes,
  // and the 0x0D 0x0A pair would suffer from any line-ending conversion.
  std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x00, 0x0D, 0x0A, 0xFF, 0x00};
  req.file = engine::HttpFilePart{"profileImage", "profileImage.png", "image/png", bytes};
  Call(req);
  auto seen = server_.Last();
  ASSERT_TRUE(seen.multipart);
  EXPECT_THAT(seen.FieldNames(), ElementsAre("fullName", "userName", "month", "profileImage"));
  EXPECT_EQ(seen.Field("fullName"), "Amani Ndege");
  // The file is expected after the text fields, hence the last part; the ordered name check above
  // has "profileImage" at the end.
  const auto& file = seen.parts.back();
  EXPECT_EQ(file.fileName, "profileImage.png");
  EXPECT_EQ(file.contentType, "image/png");
  EXPECT_EQ(file.content, std::string(bytes.begin(), bytes.end()));
}

TEST_F(HttpClientTest, CallbacksRunOnlyInsidePollOnTheCallingThread) {
  // The delay leaves time to look at the client while the answer is still outstanding.
  server_.Script({.body = "slow", .delay = std::chrono::milliseconds(50)});
  bool ran = false;
  std::thread::id where;
  client_->Send(Make(HttpMethod::Get, "a"), [&](const HttpResponse&) {
    ran = true;
    where = std::this_thread::get_id();
  });
  // Passes before the first Poll(), which shows that the transfer starts without it; Poll() is
  // needed only to deliver the callback.
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_FALSE(ran);  // nothing runs behind the main thread's back
  // The request still counts as pending although the server has it. The count drops to 0 only once
  // the callback has been delivered below.
  EXPECT_EQ(client_->Pending(), 1u);
  ASSERT_TRUE(tests::PollUntil([&] { client_->Poll(); }, [&] { return ran; }));
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_EQ(client_->Pending(), 0u);
}

TEST_F(HttpClientTest, CallbackMayChainRequestsAndCancelOthers) {
  // Answers are chosen by path and not by a queue, because requests 2 and 3 may reach the server
  // in either order. The delay on "/2" gives the first callback time to cancel it.
  server_.SetResponder([](const tests::RecordedRequest& r) -> std::optional<ScriptedReply> {
    if (r.path == "/1") return ScriptedReply{.body = "first"};
    if (r.path == "/2") return ScriptedReply{.body = "second", .delay = std::chrono::milliseconds(30)};
    return ScriptedReply{.body = "third"};
  });
  std::vector<std::string> order;
  // Captured by reference and filled in after the first Send. That works because the first
  // callback cannot run before Poll(), and by then the id of the second request is stored.
  engine::HttpRequestId doomed = 0;
  client_->Send(Make(HttpMethod::Get, "1"), [&](const HttpResponse& r) {
    order.push_back(r.body);
    // Sends from inside a callback, so Poll() has to cope with its set of requests growing, and
    // with the Cancel below shrinking it, while it is delivering.
    client_->Send(Make(HttpMethod::Get, "3"), [&](const HttpResponse& r3) { order.push_back("chained " + r3.body); });
    client_->Cancel(doomed);
  });
  ASSERT_TRUE(server_.WaitForRequests(1));
  doomed = client_->Send(Make(HttpMethod::Get, "2"), [&](const HttpResponse&) { order.push_back("cancelled ran"); });
  // Waits for an empty client and not for a given callback: the count reaches 0 only when the
  // chained request has been delivered and the cancelled one is gone. Had the cancelled callback
  // run, its entry would show up in the order.
  ASSERT_TRUE(tests::PollUntil([&] { client_->Poll(); }, [&] { return client_->Pending() == 0; }));
  EXPECT_THAT(order, ElementsAre("first", "chained third"));
}

TEST_F(HttpClientTest, TransportFailuresComeBackAsStatusZeroWithAReason) {
  int closedPort = 0;
  {
    RecordingServer gone;
    // The port was just in use by a server that is destroyed at the end of this block, so
    // connecting to it is refused without having to guess a free port number.
    closedPort = gone.Port();
  }
  struct Case {
    const char* name;
    HttpRequest request;
  };
  HttpRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  HttpRequest fileScheme;
  fileScheme.url = "file:///etc/passwd";
  HttpRequest injected = Make(HttpMethod::Get, "x");
  // Written to the wire as it stands, this value would end its own line and add a second header,
  // X-Admin. The request has to fail before anything is sent.
  injected.headers = {{"x-access-token", "Bearer t\r\nX-Admin: 1"}};
  HttpRequest badName = Make(HttpMethod::Get, "x");
  badName.headers = {{"x: y", "v"}};
  HttpRequest timedOut = Make(HttpMethod::Get, "slow");
  // 0.2 seconds against a reply held back for 5, so the client's own limit ends the request.
  timedOut.timeoutSeconds = 0.2;
  server_.SetResponder([](const tests::RecordedRequest& r) -> std::optional<ScriptedReply> {
    if (r.path == "/slow") return ScriptedReply{.delay = std::chrono::seconds(5)};
    if (r.path == "/to-file") return ScriptedReply{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}};
    return std::nullopt;
  });
  HttpRequest redirectedToFile = Make(HttpMethod::Get, "to-file");
  const std::vector<Case> cases = {
      {"connection refused", refused},
      {"file scheme", fileScheme},
      {"line break in a header value", injected},
      {"malformed header name", badName},
      {"time-out", timedOut},
      {"redirect to a file", redirectedToFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse r = Call(c.request);
    EXPECT_FALSE(r.TransportOk());
    EXPECT_FALSE(r.error.empty());
    // Holds for the redirect case too: the server did answer 302, but a hop that is not allowed is
    // reported as a failed transfer and not with the status of the redirect.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.body, "");
  }
  // Of the requests above, only the two with bad headers use the path "/x", so a record of that
  // path means one of them was sent.
  for (const auto& seen : server_.Requests()) {
    EXPECT_NE(seen.path, "/x") << "a refused header still reached the server";
  }
}

TEST_F(HttpClientTest, RedirectsToTheWebAreFollowed) {
  // The two replies are used up in order: the first request gets the 302, the follow-up gets
  // "here". The Location is relative and has to be resolved against the address of the request.
  server_.Script({.status = 302, .headers = {{"Location", "/moved"}}});
  server_.Script({.body = "here"});
  HttpResponse r = Call(Make(HttpMethod::Get, "old"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "here");
  EXPECT_EQ(server_.Last().path, "/moved");
}

TEST_F(HttpClientTest, ARedirectToAnotherOriginCarriesNeitherTheTokenNorTheForm) {
  RecordingServer other;  // another port on the same host: another origin
  // This server would answer a followed redirect with a convincing success, so following one
  // cannot pass for a refusal.
  other.SetDefaultReply({.body = R"({"success":true,"token":"issued-elsewhere"})"});
  // Five statuses with two methods make ten redirects. The GET runs carry no form but do carry the
  // token, so they are refused like the POST runs.
  for (int status : {301, 302, 303, 307, 308}) {
    for (HttpMethod method : {HttpMethod::Post, HttpMethod::Get}) {
      SCOPED_TRACE(std::to_string(status) + (method == HttpMethod::Post ? " POST" : " GET"));
      server_.Script({.status = status, .headers = {{"Location", other.BaseUrl() + "api/v1/user/login"}}});
      HttpRequest login = Make(method, "api/v1/user/login");
      login.headers = {{"x-access-token", "Bearer secret-token"}, {"language", "en"}};
      if (method == HttpMethod::Post) login.fields = {{"email", "a@b.c"}, {"password", "Hunter2!"}};
      HttpResponse r = Call(login);
      EXPECT_FALSE(r.TransportOk());
      // Checks the reason as well as the failure, so that a time-out or a refused connection does
      // not count as the expected refusal.
      EXPECT_NE(r.error.find("another origin"), std::string::npos) << r.error;
      EXPECT_EQ(r.body, "");
    }
  }
  // Checked once after all ten runs: the other origin must not have seen a single request, not
  // even one without token or form.
  EXPECT_EQ(other.RequestCount(), 0u);
}

TEST_F(HttpClientTest, ARedirectWithinTheOriginKeepsTheHeadersAndTheRightMethod) {
  struct Case {
    int status;
    const char* method;  // the method of the second hop
    bool form;
  };
  // After 302 and 303 a POST goes on as a GET without its form; 307 and 308 repeat the method and
  // the body.
  for (const Case& c : {Case{302, "GET", false}, Case{303, "GET", false}, Case{307, "POST", true},
                        Case{308, "POST", true}}) {
    SCOPED_TRACE(c.status);
    // The request count below has to be exactly 2 for each case, the original and one follow-up,
    // so the records of the previous case must go first.
    server_.Clear();
    server_.Script({.status = c.status, .headers = {{"Location", "/api/v1/moved"}}});
    server_.Script({.body = "moved"});
    HttpRequest post = Make(HttpMethod::Post, "api/v1/old");
    post.headers = {{"x-access-token", "Bearer t"}};
    post.fields = {{"name", "amani"}};
    HttpResponse r = Call(post);
    ASSERT_TRUE(r.TransportOk()) << r.error;
    EXPECT_EQ(r.body, "moved");
    ASSERT_EQ(server_.RequestCount(), 2u);
    const auto last = server_.Last();
    EXPECT_EQ(last.path, "/api/v1/moved");
    EXPECT_EQ(last.method, c.method);
    EXPECT_EQ(last.Header("x-access-token").value_or(""), "Bearer t");
    EXPECT_EQ(last.Field("name").has_value(), c.form);
  }
}

TEST_F(HttpClientTest, APictureServerThatNeverAnswersTimesOut) {
  // Needs a client of its own because GetTexture is given no time-out here, which leaves the one
  // from the client's settings to apply.
  auto quick = std::make_unique<HttpClient>(HttpClientSettings{.timeoutSeconds = 0.3});
  server_.Script({.delay = std::chrono::seconds(20)});
  std::optional<HttpResponse> got;
  quick->GetTexture(server_.BaseUrl() + "slow.png", [&](const HttpResponse& r, engine::Sprite) { got = r; });
  // The 10 seconds lie between the client's 0.3 and the server's 20, so a client that ignores its
  // time-out fails here and does not pass by waiting for the late answer.
  ASSERT_TRUE(tests::PollUntil([&] { quick->Poll(); }, [&] { return got.has_value(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(got->TransportOk());
  EXPECT_EQ(HttpClientSettings{}.timeoutSeconds, engine::kDefaultRequestTimeoutSeconds);
}

class HttpLimitTest : public HttpClientTest {
 protected:
  // Small enough that bodies around the limit are cheap to build; it reaches the client through
  // the base fixture's constructor.
  static constexpr std::size_t kLimit = 10000;
  HttpLimitTest() : HttpClientTest(HttpClientSettings{.maxResponseBytes = kLimit}) {}
};

TEST_F(HttpLimitTest, BodyAtTheLimitArrivesOneByteMoreIsCutOff) {
  for (bool chunked : {false, true}) {  // with a declared length, and without one
    // The sizes are 10000, 10001 and 40000 bytes. With a declared length the excess can be known
    // before the body arrives; a chunked body gives it away only as the bytes are counted.
    for (std::size_t size : {kLimit, kLimit + 1, 4 * kLimit}) {
      SCOPED_TRACE((chunked ? "chunked " : "sized ") + std::to_string(size));
      server_.Script({.body = std::string(size, 'x'), .contentType = "text/plain", .chunked = chunked});
      HttpResponse r = Call(Make(HttpMethod::Get, "big"));
      if (size <= kLimit) {
        EXPECT_TRUE(r.TransportOk()) << r.error;
        EXPECT_EQ(r.body.size(), size);
        EXPECT_FALSE(r.cutOff);
      } else {
        // The flag tells an oversized answer from other transport failures. The part that did
        // arrive is not handed over, and the status is 0 although the server sent 200.
        EXPECT_TRUE(r.cutOff);
        EXPECT_FALSE(r.TransportOk());
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.empty());
      }
    }
  }
}

TEST(HttpClientLifetime, DestroyingWithRequestsInFlightRunsNoCallback) {
  RecordingServer server;
  // Far longer than the test needs, so no answer has arrived when the client goes out of scope.
  server.SetDefaultReply({.delay = std::chrono::seconds(5)});
  int calls = 0;
  {
    HttpClient client;
    for (int i = 0; i < 20; ++i) {
      HttpRequest r;
      r.url = server.BaseUrl() + "hang/" + std::to_string(i);
      client.Send(r, [&](const HttpResponse&) { ++calls; });
    }
    // Waiting for five of the twenty is enough to have transfers running, and makes no demand that
    // the client opens all of them at once.
    ASSERT_TRUE(server.WaitForRequests(5));
    client.Poll();
  }
  EXPECT_EQ(calls, 0);
}

TEST(HttpClientLifetime, CallbackMayDestroyTheClient) {
  RecordingServer server;
  auto client = std::make_unique<HttpClient>();
  int calls = 0;
  for (int i = 0; i < 3; ++i) {
    HttpRequest r;
    r.url = server.BaseUrl();
    // The callback runs inside Poll() of the very client it destroys, so Poll() must not touch the
    // client's members once a callback has returned from doing this.
    client->Send(r, [&](const HttpResponse&) {
      ++calls;
      client.reset();
    });
  }
  // With all three requests at the server, several answers may be ready in the same Poll(). The
  // count of 1 at the end shows that the others are dropped with the client.
  ASSERT_TRUE(server.WaitForRequests(3));
  // The client pointer becomes null during a Poll(), so it is tested before each call, and its
  // being null is also what ends the wait.
  ASSERT_TRUE(tests::PollUntil([&] { if (client) client->Poll(); }, [&] { return !client; }));
  EXPECT_EQ(calls, 1);
}

// ---- pictures --------------------------------------------------------------------------

std::vector<std::uint8_t> Gradient(int w, int h) {
  // Four bytes per pixel, each channel with its own slope, so that swapped channels or shifted
  // rows show up. Pixel 0 is (0, 0, 255, 128) and pixel 1 is (7, 13, 254, 255); the alternating
  // alpha reveals a codec that drops it or multiplies it into the colours.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(i * 7);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(i * 13);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(255 - i);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(i % 2 ? 255 : 128);
  }
  return rgba;
}

// Write callback for stb, which may deliver a file in several pieces; hence it appends and never
// assigns. The explicit size keeps zero bytes in the data.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// One flat colour is enough, since JPEG is lossy and the tests using this look only at the size of
// the decoded picture.
std::string Jpeg(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), 200);
  std::string out;
  stbi_write_jpg_to_func(Append, &out, w, h, 3, rgb.data(), 90);
  return out;
}

std::string Png(const engine::Picture& p) {
  auto bytes = engine::EncodePng(p);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ImageCodec, PngRoundTripsExactlyAndBadInputIsRefused) {
  engine::Picture p;
  p.width = 5;
  p.height = 3;
  p.rgba = Gradient(5, 3);
  auto png = engine::EncodePng(p);
  ASSERT_FALSE(png.empty());
  auto back = engine::DecodePicture(png);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 5);
  EXPECT_EQ(back->height, 3);
  EXPECT_EQ(back->rgba, p.rgba);

  auto truncated = png;
  // Half the file still starts with a valid signature and header, so the refusal has to come from
  // the missing pixel data.
  truncated.resize(png.size() / 2);
  std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00";
  engine::Picture wide;
  wide.width = engine::kMaxPictureSide + 1;
  wide.height = 1;
  wide.rgba.assign(static_cast<std::size_t>(wide.width) * 4, 0);
  std::string widePng;
  // Written with stb directly, so the case does not depend on what EncodePng does with a picture
  // one pixel over the limit. The last argument is the row length in bytes, four per pixel.
  stbi_write_png_to_func(Append, &widePng, wide.width, 1, 4, wide.rgba.data(), wide.width * 4);
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
      {"empty", {}},
      {"truncated", truncated},
      {"gif", std::vector<std::uint8_t>(gif.begin(), gif.end())},
      {"too wide", std::vector<std::uint8_t>(widePng.begin(), widePng.end())},
  };
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(engine::DecodePicture(bytes).has_value());
  }

  engine::Picture mismatched = p;
  // Leaves 59 bytes where 5 x 3 x 4 = 60 are needed. The encoder answers a size mismatch with an
  // empty result, as it does for a picture without any pixels.
  mismatched.rgba.pop_back();
  EXPECT_TRUE(engine::EncodePng(mismatched).empty());
  EXPECT_TRUE(engine::EncodePng(engine::Picture{}).empty());
}

TEST(ImageCodec, StreamsThatInflatePastTheHeaderGiveOnlyTheHeadersPicture) {
  // 64x64 pictures whose compressed stream goes on far past the rows the header asks
  // for (in pixel data, or in a text chunk): the picture is the header's, every pixel as
  // sent, or nothing; what lies beyond is never the decoder's business.
  const std::string far = picture_bombs::PngBomb(96u << 20);
  const auto picture = engine::DecodePicture(reinterpret_cast<const std::uint8_t*>(far.data()), far.size());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 64);
  EXPECT_EQ(picture->height, 64);
  EXPECT_EQ(picture->rgba, std::vector<std::uint8_t>(64u * 64u * 4u, 0));
  // Forty bytes are enough to judge by: the PNG signature takes 8 and the IHDR chunk with width
  // and height 25, which ends at byte 33.
  EXPECT_EQ(engine::JudgePictureSize(reinterpret_cast<const std::uint8_t*>(far.data()), 40),
            engine::PictureSize::Fits);

  // Progressive and grey JPEG files, and a palette PNG, come out as RGBA too.
  struct Case {
    const char* file;
    int width, height;
  };
  for (const Case& c : {Case{"progressive.jpg", 17, 9}, Case{"gray.jpg", 8, 8}, Case{"palette.png", 6, 6},
                        Case{"gray16.png", 4, 3}}) {
    SCOPED_TRACE(c.file);
    std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/tests/fuzz/corpus/picture_decoding/" + c.file,
                     std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as zero bytes, so a wrong path stops here and is not
    // mistaken for a decoding failure.
    ASSERT_FALSE(bytes.empty());
    const auto decoded = engine::DecodePicture(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->rgba.size(), static_cast<std::size_t>(c.width * c.height * 4));
    // A picture still arriving is never judged too large from the part that came.
    for (std::size_t prefix = 0; prefix <= bytes.size(); ++prefix) {
      // Tries each prefix from no bytes to the whole file. A short prefix may well be undecided,
      // but it must not be called too large, or a download could be given up before its header is
      // complete.
      ASSERT_NE(engine::JudgePictureSize(bytes.data(), prefix), engine::PictureSize::TooLarge) << prefix;
    }
  }
}

// A picture larger than the box it is shown in arrives at the smallest size that covers
// the box, its shape kept, each pixel the average of the ones it stands for (clear pixels
// lending no colour); a smaller one, or no box, keeps its own size. PNG and JPEG alike.
TEST(ImageCodec, APictureIsDecodedAtTheSizeThatCoversItsBox) {
  // 540x960, the left half red, the right half blue with clear pixels among its blue.
  engine::Picture p;
  p.width = 540;
  p.height = 960;
  p.rgba.resize(540u * 960u * 4u);
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x) {
      std::uint8_t* px = p.rgba.data() + (static_cast<std::size_t>(y) * 540u + static_cast<std::size_t>(x)) * 4u;
      const bool left = x < 270;
      // A checkerboard of clear pixels on the right half, so an averaged pixel there mixes clear
      // and opaque ones in nearly equal number.
      const bool clear = !left && (x + y) % 2 == 0;
      px[0] = left ? 255 : clear ? 0 : 0;
      px[1] = clear ? 255 : 0;  // a clear pixel's colour must not show
      px[2] = left ? 0 : 255;
      px[3] = clear ? 0 : 255;
    }
  const std::string png = Png(p);
  std::vector<std::uint8_t> rgb(540u * 960u * 3u);
  // The same halves without alpha, as JPEG has none. Green is not written because the vector
  // starts out filled with zeros.
  for (std::size_t i = 0; i < 540u * 960u; ++i) {
    const bool left = (i % 540) < 270;
    rgb[i * 3] = left ? 255 : 0;
    rgb[i * 3 + 2] = left ? 0 : 255;
  }
  std::string jpeg;
  stbi_write_jpg_to_func(Append, &jpeg, 540, 960, 3, rgb.data(), 95);

  struct Case {
    const char* name;
    engine::PictureCover cover;
    int width, height;
  };
  // The box side that needs the larger scale decides, and the other side is rounded up. For 85x85
  // the width decides: 960 * 85 / 540 = 151.1, giving 152. For 200x50 it is 960 * 200 / 540 =
  // 355.6, giving 356. A picture is not enlarged, so the larger box keeps 540x960.
  const Case cases[] = {
      {"a square box", {85, 85}, 85, 152},
      {"a wide box", {200, 50}, 200, 356},
      {"a box as large as the picture", {540, 960}, 540, 960},
      {"a larger box", {1000, 2000}, 540, 960},
      {"no box", {0, 0}, 540, 960},
  };
  for (const auto& [format, bytes] : {std::pair{"png", png}, std::pair{"jpeg", jpeg}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ", " + c.name);
      // Checks the size calculation apart from the decoder, so a failure shows which of the two is
      // off.
      EXPECT_EQ(engine::CoveringSize(540, 960, c.cover), (engine::PictureCover{c.width, c.height}));
      const auto got = engine::DecodePicture(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), c.cover);
      ASSERT_TRUE(got.has_value());
      ASSERT_EQ(got->width, c.width);
      ASSERT_EQ(got->height, c.height);
      ASSERT_EQ(got->rgba.size(), static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4u);
      const auto at = [&](int x, int y) {
        return got->rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)) * 4u;
      };
      // Samples an eighth of the width in from the edge, well away from the border between the
      // colours, where averaging or JPEG blocks would mix red and blue.
      const std::uint8_t* red = at(c.width / 8, c.height / 2);
      // At full size, a pixel that is not clear.
      int bx = c.width - 1 - c.width / 8;
      // At full width bx starts as 540 - 1 - 67 = 472, and 472 + 480 is even, which is a clear
      // pixel; one step left, 471, is opaque. Reduced pictures need no such step, as their pixels
      // are averages.
      if (c.width == 540 && (bx + c.height / 2) % 2 == 0) --bx;
      const std::uint8_t* blue = at(bx, c.height / 2);
      EXPECT_GE(red[0], 235);
      EXPECT_LE(red[2], 20);
      EXPECT_LE(blue[0], 20);
      EXPECT_LE(blue[1], 20) << "a clear pixel's green shows";
      EXPECT_GE(blue[2], 235);
      if (std::string(format) == "png" && c.width < 540) {
        // Alpha averages 0 and 255 to about 128. The tolerance is there because a reduced pixel
        // covers about 6.35 source pixels a side, so its clear and opaque shares are not exactly
        // equal. JPEG and the full-size cases have no such averaged alpha.
        EXPECT_NEAR(blue[3], 128, 24) << "half of its pixels are clear";
      }
    }
  }
}

TEST_F(HttpClientTest, TextureDownloadDecodesOnlyGoodAnswers) {
  engine::Picture p;
  p.width = 4;
  p.height = 2;
  p.rgba = Gradient(4, 2);
  struct Case {
    const char* name;
    ScriptedReply reply;
    int width;  // 0: no picture
    bool refused = false;  // the answer came but holds no acceptable picture
  };
  // The 404 row holds a perfectly good PNG, yet gives no picture and leaves the refused flag
  // unset; that flag is expected only where a 200 answer had a body that could not be decoded.
  const std::vector<Case> cases = {
      {"png", {.body = Png(p), .contentType = "image/png"}, 4},
      {"jpeg", {.body = Jpeg(6, 9), .contentType = "image/jpeg"}, 6},
      {"png behind a 404", {.status = 404, .body = Png(p), .contentType = "image/png"}, 0},
      {"not a picture", {.body = "<html></html>", .contentType = "text/html"}, 0, true},
      {"damaged png", {.body = Png(p).substr(0, 40), .contentType = "image/png"}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Script(c.reply);
    std::optional<HttpResponse> got;
    engine::Sprite picture;
    client_->GetTexture(server_.BaseUrl() + "pic.png", [&](const HttpResponse& r, engine::Sprite s) {
      got = r;
      picture = std::move(s);
    }, {{"language", "en"}});
    ASSERT_TRUE(tests::PollUntil([&] { client_->Poll(); }, [&] { return got.has_value(); }));
    EXPECT_EQ(server_.Last().method, "GET");
    EXPECT_EQ(got->pictureRefused, c.refused);
    if (c.width == 0) {
      EXPECT_EQ(picture, nullptr);
      continue;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->rgba.size(), static_cast<std::size_t>(picture->width * picture->height * 4));
    // A width of 4 marks the PNG row, which is lossless and has to match byte for byte. The JPEG
    // row is compared by size only.
    if (c.width == 4) {
      EXPECT_EQ(picture->rgba, p.rgba);
    }
  }
}

TEST(UrlEncodeForm, EscapesEverythingButUnreservedCharacters) {
  EXPECT_EQ(engine::UrlEncodeForm({}), "");
  // The equals sign stays even when the name or the value is empty, so neither kind of field
  // vanishes from the form.
  EXPECT_EQ(engine::UrlEncodeForm({{"a", ""}, {"", "b"}}), "a=&=b");
  // A space becomes %20 and not a plus sign, and a literal plus becomes %2B, so the two cannot be
  // confused when decoded.
  EXPECT_EQ(engine::UrlEncodeForm({{"q", "a b&c=d+e/~_.-"}}), "q=a%20b%26c%3Dd%2Be%2F~_.-");
  // Escaping works byte by byte with upper-case hex digits: the two UTF-8 bytes of one character
  // give two escapes.
  EXPECT_EQ(engine::UrlEncodeForm({{"n", "\xC3\xA9\n"}}), "n=%C3%A9%0A");
}

TEST_F(HttpClientTest, APictureMayMoveToAnotherOriginButLeavesItsHeadersBehind) {
  RecordingServer storage;
  engine::Picture tiny;
  tiny.width = 2;
  tiny.height = 2;
  tiny.rgba = Gradient(2, 2);
  storage.SetDefaultReply({.body = Png(tiny), .contentType = "image/png"});
  // The same kind of redirect that fails for a request made with Send is followed for GetTexture,
  // at the price of the caller's headers.
  server_.Script({.status = 302, .headers = {{"Location", storage.BaseUrl() + "pictures/a.png"}}});
  std::optional<HttpResponse> got;
  engine::Sprite picture;
  client_->GetTexture(server_.BaseUrl() + "uploads/a.png", [&](const HttpResponse& r, engine::Sprite s) {
    got = r;
    picture = std::move(s);
  }, {{"x-access-token", "Bearer secret-token"}});
  ASSERT_TRUE(tests::PollUntil([&] { client_->Poll(); }, [&] { return got.has_value(); }));
  ASSERT_TRUE(got->TransportOk()) << got->error;
  EXPECT_TRUE(picture);
  ASSERT_EQ(storage.RequestCount(), 1u);
  // The header has to be absent and not merely empty. The next check shows that the first server
  // did receive it, so it was dropped at the change of origin and not before.
  EXPECT_FALSE(storage.Last().Header("x-access-token").has_value());
  EXPECT_EQ(server_.Last().Header("x-access-token").value_or(""), "Bearer secret-token");
}

}  // namespace
