// REST client costs on loopback against an in-process server:
// - the main thread's time per call (building and sending the request, then handling the
//   answer: status handling, reading the record, the callback, the loading screen), which
//   is what a call adds to the frame loop (target at most 40 us with the 36-item shop
//   answer), beside the bare HTTP client's time for the same answer, measured the same
//   way in the same run: the ratio of the two is what the pipeline costs (medians of 5,
//   --benchmark_filter=MainThread --benchmark_repetitions=5: 101 us against 12.6 us, 8.0x,
//   when every answer was parsed twice into trees; 15.1 us against 8.8 us, 1.7x, with one
//   parse shared by the envelope and the record);
// - the whole round trip, server included;
// - 100 calls in flight at once, every one answered and called back exactly once.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../tests/support/RecordingServer.h"
#include "backend/RestAPIManager.h"
#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "engine/http/HttpClient.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace {

// A shop list of a realistic size: three lists of a dozen items each.
std::string ShopAnswer() {
  std::string items;
  for (int i = 0; i < 12; ++i) {
    if (i) items += ",";
    items += R"({"_id":"item-)" + std::to_string(i) +
             R"(","name":"Item","type":"skin","cost":"250","costType":"coins","imageUrl":"shop/i.png","isPurchased":false})";
  }
  return R"({"success":true,"message":"","data":{"skins":[)" + items + R"(],"cardDecks":[)" + items +
         R"(],"emojis":[)" + items + "]}}";
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Client {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<tests::RecordingServer> server = std::make_unique<tests::RecordingServer>();
  std::unique_ptr<AppContext> app;  // goes after the engine
  std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>(time);
  RestAPIManager* api = nullptr;

  Client() {
    DebugMessage::SetEnabled(false);
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    load.library->_fetchedRestAPIURL = server->BaseUrl();
    HelperUtil::Create(load.library);
    eng->Scenes().Register(SceneName::UI, nullptr);
    eng->Scenes().LoadScene(SceneName::UI);
    eng->Step();
    tests::ScriptedReply reply;
    reply.body = ShopAnswer();
    server->SetDefaultReply(reply);
    app = std::make_unique<AppContext>(*eng);
    api = RestAPIManager::Create(*app);
  }
  ~Client() {
    eng.reset();
    server.reset();
  }
  // One frame; returns the main thread's processor time spent in it.
  double Frame() {
    const double start = ThreadSeconds();
    time->Advance(1.0 / 60);
    eng->Step();
    return ThreadSeconds() - start;
  }
};

// Processor time of the main thread per call: the call itself plus the frame that
// handles its answer. The frames that only wait are left out (they cost the same with
// no request in flight).
void BM_RestCallMainThreadTime(benchmark::State& state) {
  Client c;
  int answered = 0;
  for (auto _ : state) {
    const int before = answered;
    const double start = ThreadSeconds();
    c.api->ShopData_Get([&](auto& r) {
      if (r) benchmark::DoNotOptimize(r->data.skins.size());
      ++answered;
    });
    double spent = ThreadSeconds() - start;
    while (answered == before) {
      const double frame = c.Frame();
      if (answered != before) spent += frame;
      else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    state.SetIterationTime(spent);
    if (state.iterations() % 512 == 0) c.server->Clear();
  }
  state.counters["answered"] = answered;
}
BENCHMARK(BM_RestCallMainThreadTime)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same shop answer through the engine's HTTP client alone, polled the way the frame
// loop polls: the floor that the pipeline's time is compared with.
void BM_BareHttpMainThreadTime(benchmark::State& state) {
  tests::RecordingServer server;
  tests::ScriptedReply reply;
  reply.body = ShopAnswer();
  server.SetDefaultReply(reply);
  engine::HttpClient client;
  const std::string url = server.BaseUrl() + RestAPIManager::Root_URL_ShopData;
  for (auto _ : state) {
    bool done = false;
    const double start = ThreadSeconds();
    engine::HttpRequest request;
    request.url = url;
    request.headers = {{"x-access-token", "Bearer 0123456789abcdef0123456789abcdef"}, {"language", "en"}};
    client.Send(std::move(request), [&](const engine::HttpResponse& r) {
      benchmark::DoNotOptimize(r.body.data());
      done = true;
    });
    double spent = ThreadSeconds() - start;
    while (!done) {
      const double pollStart = ThreadSeconds();
      client.Poll();
      if (done) spent += ThreadSeconds() - pollStart;
      else std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    state.SetIterationTime(spent);
    if (state.iterations() % 512 == 0) server.Clear();
  }
}
BENCHMARK(BM_BareHttpMainThreadTime)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Wall time from the call to the callback, server and network threads included.
void BM_RestRoundTrip(benchmark::State& state) {
  Client c;
  int answered = 0;
  for (auto _ : state) {
    const int before = answered;
    c.api->ShopData_Get([&](auto&) { ++answered; });
    while (answered == before) c.Frame();
    if (state.iterations() % 512 == 0) c.server->Clear();
  }
}
BENCHMARK(BM_RestRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 100 calls sent in one frame; the iteration ends when all 100 have been called back.
void BM_Rest100InFlight(benchmark::State& state) {
  Client c;
  long lost = 0;
  for (auto _ : state) {
    std::vector<int> calls(100, 0);
    for (int i = 0; i < 100; ++i) c.api->PurchaseItem_Post("item-" + std::to_string(i), [&calls, i](auto&) { ++calls[i]; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (c.api->PendingRequests() > 0 && std::chrono::steady_clock::now() < deadline) c.Frame();
    for (int n : calls)
      if (n != 1) ++lost;
    c.server->Clear();
  }
  state.counters["lost"] = static_cast<double>(lost);
  if (lost) state.SkipWithError("calls were lost or answered twice");
}
BENCHMARK(BM_Rest100InFlight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
