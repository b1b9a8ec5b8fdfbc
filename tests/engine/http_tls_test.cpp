// Certificate checks of the HTTP client on loopback. Every faulty certificate but the
// self-signed one is issued by the test authority, and the client trusts that authority
// in those cases, so each refusal comes from the fault itself and not from a stranger
// issuer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "engine/http/HttpClient.h"
#include "support/RecordingServer.h"

namespace {

namespace fs = std::filesystem;
using engine::HttpClient;
using engine::HttpClientSettings;
using engine::HttpRequest;
using engine::HttpResponse;
using tests::RecordingServer;

// Made once per process in a folder of its own (two runs at once never mix two
// authorities) and removed when the process ends.
struct CertFolder {
  std::string path;
  CertFolder() {
    path = (fs::temp_directory_path() / ("tarquell-http-certs-" + std::to_string(::getpid()))).string();
    const std::string command =
        std::string("\"") + TARQUELL_SOURCE_DIR + "/tests/certs/make_certs.sh\" \"" + path + "\"";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "make_certs.sh failed";
  }
  ~CertFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const std::string& CertDir() {
  static const CertFolder folder;
  return folder.path;
}

RecordingServer::Tls Leaf(const std::string& name) {
  return {CertDir() + "/" + name + ".pem", CertDir() + "/" + name + ".key"};
}

HttpResponse Fetch(HttpClient& client, const std::string& url) {
  std::optional<HttpResponse> got;
  HttpRequest req;
  req.url = url;
  req.timeoutSeconds = 10;
  client.Send(req, [&](const HttpResponse& r) { got = r; });
  EXPECT_TRUE(tests::PollUntil([&] { client.Poll(); }, [&] { return got.has_value(); }));
  return got.value_or(HttpResponse{});
}

TEST(HttpTls, FaultyCertificatesAreRefusedAndTheTestAuthorityWorksOnlyWhenTrusted) {
  struct Case {
    const char* leaf;
    bool trustTestAuthority;
    const char* host;
    bool accepted;
  };
  const Case cases[] = {
      {"selfsigned", true, "127.0.0.1", false},
      {"wrongname", true, "127.0.0.1", false},
      {"wrongname", true, "localhost", false},
      {"expired", true, "127.0.0.1", false},
      {"valid", false, "127.0.0.1", false},  // the test authority is no one's by default
      {"valid", true, "127.0.0.1", true},
      {"valid", true, "localhost", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + " via " + c.host + (c.trustTestAuthority ? " trusting" : " default"));
    RecordingServer server(Leaf(c.leaf));
    server.SetDefaultReply({.body = "secret"});
    HttpClientSettings settings;
    if (c.trustTestAuthority) settings.extraCaFile = CertDir() + "/ca.pem";
    HttpClient client(settings);
    HttpResponse r = Fetch(client, "https://" + std::string(c.host) + ":" + std::to_string(server.Port()) + "/");
    if (c.accepted) {
      EXPECT_TRUE(r.TransportOk()) << r.error;
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.body, "secret");
      EXPECT_EQ(server.RequestCount(), 1u);
    } else {
      EXPECT_FALSE(r.TransportOk());
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.body, "");
      EXPECT_EQ(server.RequestCount(), 0u) << "a request went out over an unverified connection";
    }
  }
}

TEST(HttpTls, UnreadableExtraAuthorityFailsClosed) {
  RecordingServer server(Leaf("valid"));
  HttpClient client(HttpClientSettings{.extraCaFile = CertDir() + "/no-such-ca.pem"});
  HttpResponse r = Fetch(client, server.BaseUrl());
  EXPECT_FALSE(r.TransportOk());
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(HttpTls, AnHttpsAddressNeverRedirectsToPlainHttp) {
  RecordingServer secure(Leaf("valid"));
  RecordingServer plain;
  HttpClient client(HttpClientSettings{.extraCaFile = CertDir() + "/ca.pem"});
  // The same host and port spelled with http, and another port: both are plain text.
  const std::string targets[] = {"http://127.0.0.1:" + std::to_string(secure.Port()) + "/api/v1/user/login",
                                 plain.BaseUrl() + "api/v1/user/login"};
  for (const std::string& target : targets) {
    for (int status : {302, 307, 308}) {
      SCOPED_TRACE(std::to_string(status) + " to " + target);
      secure.Script({.status = status, .headers = {{"Location", target}}});
      std::optional<HttpResponse> got;
      HttpRequest login;
      login.method = engine::HttpMethod::Post;
      login.url = secure.BaseUrl() + "api/v1/user/login";
      login.headers = {{"x-access-token", "Bearer secret-token"}};
      login.fields = {{"password", "Hunter2!"}};
      client.Send(login, [&](const HttpResponse& r) { got = r; });
      ASSERT_TRUE(tests::PollUntil([&] { client.Poll(); }, [&] { return got.has_value(); }));
      EXPECT_FALSE(got->TransportOk());
      EXPECT_NE(got->error.find("https to http"), std::string::npos) << got->error;
      // A picture, which may change host, may not fall back to plain text either.
      secure.Script({.status = status, .headers = {{"Location", target}}});
      std::optional<HttpResponse> picture;
      client.GetTexture(secure.BaseUrl() + "a.png", [&](const HttpResponse& r, engine::Sprite) { picture = r; });
      ASSERT_TRUE(tests::PollUntil([&] { client.Poll(); }, [&] { return picture.has_value(); }));
      EXPECT_FALSE(picture->TransportOk());
    }
  }
  EXPECT_EQ(plain.RequestCount(), 0u);
  EXPECT_EQ(secure.RequestCount(), 12u);  // only the first hop of each, over TLS
}

}  // namespace
