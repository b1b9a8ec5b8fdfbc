// Socket.IO client throughput: frame decoding alone, decoding plus reading the record,
// and whole bursts from a real server on loopback delivered through Poll() to a handler
// that reads its record (the figure the 50,000 events/s target is about).
//
// With SOCKETIO_BENCH_URL set, the loopback benchmark uses that server instead of
// starting its own; bench/socketio_vs_js.sh uses this to run the C++ client and the
// reference JavaScript client against one and the same server.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/engine/socketio_peer.h"
#include "engine/socketio/Packets.h"
#include "engine/socketio/SocketIoClient.h"
#include "online/responses/match.h"

namespace {

using namespace std::chrono_literals;
using halvorn::socket::responses::RoundEndResponse;

// The body the peers send in bursts: a trick result with two cards of the pile.
const std::string kFrame =
    R"(42["seq",{"i":1234,"winner":true,"gameComplete":false,"gameWinner":"","gameDraw":false,)"
    R"("points":14,"tournamentEnd":false,"specialMove":"","deck":[)"
    R"({"name":"Ace","points":11,"suit":"hearts","value":"h1","cardvalue":14,"_id":"64f0c0ffee01"},)"
    R"({"name":"Seven","points":10,"suit":"spades","value":"s7","cardvalue":7,"_id":"64f0c0ffee02"}]}])";

void BM_DecodeFrame(benchmark::State& state) {
  for (auto _ : state) {
    engine::Incoming in = engine::DecodeFrame(kFrame);
    benchmark::DoNotOptimize(in);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFrame);

void BM_DecodeAndReadRecord(benchmark::State& state) {
  for (auto _ : state) {
    engine::Incoming in = engine::DecodeFrame(kFrame);
    // The record is read from the argument's text, as the main thread reads it.
    RoundEndResponse r = RoundEndResponse::FromText(in.argument);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndReadRecord);

int BurstSize() {
  const char* env = std::getenv("SOCKETIO_BENCH_COUNT");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 20000;
}

void LoopbackBurst(benchmark::State& state, const char* gen) {
  const int kBurst = BurstSize();
  std::unique_ptr<socketio_test::Peer> peer;
  std::string url;
  if (const char* external = std::getenv("SOCKETIO_BENCH_URL"); external && *external && !gen) {
    url = external;
  } else if (gen) {
    std::string missing = socketio_test::PeersMissing();
    if (!missing.empty()) {
      state.SkipWithError(missing.c_str());
      return;
    }
    peer = std::make_unique<socketio_test::Peer>(gen, std::vector<std::string>{"--quiet"});
    url = peer->Url();
  } else {
    state.SkipWithError("SOCKETIO_BENCH_URL is not set");
    return;
  }
  engine::SocketIoConfig config;
  config.url = url;
  engine::SocketIoClient client(config);
  bool open = false;
  long received = 0;
  long checksum = 0;
  client.On("open", [&](const engine::SocketEvent&) { open = true; });
  client.On("seq", [&](const engine::SocketEvent& e) {
    RoundEndResponse r = RoundEndResponse::FromText(e.body);
    checksum += r.points + (r.winner ? 1 : 0) + static_cast<long>(r.deck.size());
    ++received;
  });
  client.Connect();
  if (!socketio_test::PumpUntil(client, [&] { return open; })) {
    state.SkipWithError("could not connect");
    return;
  }
  for (auto _ : state) {
    received = 0;
    client.Emit("burst", nlohmann::ordered_json{{"event", "seq"}, {"count", kBurst}, {"body", true}});
    // Poll as a frame loop would, but without waiting between frames.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (received < kBurst && std::chrono::steady_clock::now() < end) {
      client.Poll();
      std::this_thread::yield();
    }
    if (received < kBurst) {
      state.SkipWithError("burst incomplete");
      return;
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * kBurst);
}

}  // namespace

BENCHMARK_CAPTURE(LoopbackBurst, socketio2, "2")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(LoopbackBurst, socketio4, "4")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(LoopbackBurst, external, nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
