// REST calls on loopback through the engine's HTTP client, against the recording server
// of the tests.
//
// BM_RestCall: one form POST with the pipeline's headers, polled the way the frame loop
// polls, until its callback has run. "round_trip_us" is the whole call on the wall clock,
// server included (an upper bound for the client's cost); "main_thread_us" is the time
// the main thread spends in Send() and in the Poll() that delivers (the part a frame
// pays). Target: under 1 ms of client time per call.
//
// BM_HundredInFlight: 100 calls sent at once, each answered with its own number; fails
// if any answer is missing, repeated or given to the wrong callback.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../tests/support/RecordingServer.h"
#include "engine/http/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;

engine::HttpRequest FormPost(const std::string& url) {
  engine::HttpRequest r;
  r.method = engine::HttpMethod::Post;
  r.url = url;
  r.headers = {{"x-access-token", "Bearer 0123456789abcdef0123456789abcdef"}, {"language", "en"}};
  r.fields = {{"status", "weekly"}, {"search", ""}, {"offset", "10"}, {"limit", "10"}};
  return r;
}

void BM_RestCall(benchmark::State& state) {
  tests::RecordingServer server;
  server.SetDefaultReply({.body = R"({"success":true,"message":"","data":[{"_id":"u1","userName":"amani","wins":3}]})"});
  engine::HttpClient client;
  const std::string url = server.BaseUrl() + "api/v1/friend/leaderBoard";
  double mainThread = 0;
  double roundTrip = 0;
  for (auto _ : state) {
    bool done = false;
    const auto start = Clock::now();
    client.Send(FormPost(url), [&](const engine::HttpResponse& r) {
      done = r.status == 200;
      benchmark::DoNotOptimize(r.body.data());
    });
    mainThread += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    while (!done) {
      const auto pollStart = Clock::now();
      client.Poll();
      if (done) mainThread += std::chrono::duration<double, std::micro>(Clock::now() - pollStart).count();
    }
    roundTrip += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_thread_us"] = mainThread / n;
  state.counters["round_trip_us"] = roundTrip / n;
}
BENCHMARK(BM_RestCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_HundredInFlight(benchmark::State& state) {
  constexpr int kCalls = 100;
  tests::RecordingServer server;
  server.SetResponder([](const tests::RecordedRequest& r) -> std::optional<tests::ScriptedReply> {
    return tests::ScriptedReply{.body = R"({"success":true,"message":")" + r.path.substr(r.path.rfind('/') + 1) + "\"}"};
  });
  engine::HttpClient client;
  for (auto _ : state) {
    std::vector<int> answers(kCalls, 0);
    int delivered = 0;
    bool wrong = false;
    for (int i = 0; i < kCalls; ++i) {
      engine::HttpRequest r = FormPost(server.BaseUrl() + "api/v1/call/" + std::to_string(i));
      client.Send(std::move(r), [&, i](const engine::HttpResponse& resp) {
        ++delivered;
        ++answers[i];
        if (resp.status != 200 || resp.body.find("\"" + std::to_string(i) + "\"") == std::string::npos) wrong = true;
      });
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (client.Pending() > 0 && Clock::now() < deadline) client.Poll();
    for (int count : answers) {
      if (count != 1) wrong = true;
    }
    if (wrong || delivered != kCalls) {
      state.SkipWithError("an answer was lost, repeated or misdelivered");
      break;
    }
  }
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCalls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HundredInFlight)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
