// Main-thread time to apply one server event to the online match: the handler reads the
// body and the mirror brings the match model and the screen in step (the animations it
// starts run afterwards, between events, and are not counted). Whole matches are played
// from a script shaped like the game server's (the opponent's cards and the deck hidden);
// the counters give the median and the 99th percentile of one event, in microseconds.
//
//   build/release/bench/online_mirror_bench
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "online/SocketController.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace {
using nlohmann::json;

json Hidden(std::size_t n) {
  json list = json::array();
  for (std::size_t i = 0; i < n; ++i) list.push_back({{"name", ""}, {"points", 0}, {"suit", ""}, {"value", ""}, {"cardvalue", 0}, {"_id", ""}});
  return list;
}
json Cards(const std::vector<std::string>& ids) {
  json list = json::array();
  for (const auto& id : ids) list.push_back({{"name", id}, {"points", 0}, {"suit", ""}, {"value", id}, {"cardvalue", 0}, {"_id", id}});
  return list;
}

void BM_ApplyServerEvent(benchmark::State& state) {
  auto time = std::make_shared<engine::ManualTimeSource>();
  engine::Services services;
  services.audio = std::make_unique<engine::SilentAudioDevice>();
  std::unique_ptr<AppContext> app;  // goes after the engine
  engine::Engine eng(time, std::move(services));
  app = std::make_unique<AppContext>(eng);
  auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
  HelperUtil::Create(load.library);
  AudioManager::Create(*app);
  gameplay::RegisterGameScene(eng.Scenes(), *app);
  eng.Scenes().Register(SceneName::UI, [](engine::Node&) {});
  PlayerState::Id = "me";
  engine::SocketIoConfig cfg;
  cfg.url = "http://127.0.0.1:1/";  // never connected: no token is stored
  auto* socket = SocketController::Create(*app, cfg);
  std::vector<std::string> ids;
  for (const auto& c : load.library->GetCardData()) ids.push_back(c.cardId);

  std::vector<double> micros;
  int stateRequests = 0;
  auto step = [&](double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 30) {
      time->Advance(1.0 / 30);
      eng.Step();
    }
  };
  using Handler = void (SocketController::*)(const std::string&);
  auto apply = [&](Handler h, const json& body) {
    const std::string text = body.dump();
    const auto t0 = std::chrono::steady_clock::now();
    (socket->*h)(text);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    step(1.0);
  };

  for (auto _ : state) {
    state.PauseTiming();
    // The server's deal: the first five cards to the player, the next five hidden.
    std::vector<std::string> mine(ids.begin(), ids.begin() + 5), theirs(ids.begin() + 5, ids.begin() + 10);
    std::vector<std::string> deck(ids.begin() + 10, ids.end());
    GameInfo::gameMode = GameMode::multiplayer;
    GameInfo::gameType = GameType::random;
    socket->gameStartResponse = halvorn::socket::responses::GameStartResponse::FromText(
        json{{"matchId", "m"}, {"deck", Hidden(deck.size())}, {"turn", "me"}, {"bidRound", false},
             {"cards", Cards(mine)}, {"opponentCards", Hidden(5)}}
            .dump());
    eng.Scenes().LoadScene(SceneName::Game);
    step(3.0);
    state.ResumeTiming();
    apply(&SocketController::OnUpdatedMatchDetails,
          {{"dominantSuite", "hearts"}, {"deck", Hidden(deck.size())}, {"cards", Cards(mine)}, {"bidRound", false},
           {"randomCardFromDeck", Hidden(1)[0]}, {"bidWinner", ""}});
    int mePoints = 0;
    while (!mine.empty() && !theirs.empty()) {
      apply(&SocketController::OnGameTurn, {{"turn", "me"}});
      apply(&SocketController::OnPlayCard, {{"turn", "me"}, {"card", mine.front()}});
      mine.erase(mine.begin());
      apply(&SocketController::OnGameTurn, {{"turn", "opp"}});
      apply(&SocketController::OnPlayCard, {{"turn", "opp"}, {"card", theirs.front()}});
      theirs.erase(theirs.begin());
      mePoints += 5;
      const bool complete = mine.empty() && theirs.empty() && deck.empty();
      apply(&SocketController::OnRoundWinner, {{"winner", true}, {"deck", Hidden(deck.size())}, {"gameComplete", complete},
                                               {"gameWinner", complete ? "me" : ""}, {"points", mePoints}, {"specialMove", ""}});
      if (deck.size() >= 2) {
        std::string a = deck[0], b = deck[1];
        deck.erase(deck.begin(), deck.begin() + 2);
        mine.push_back(a);
        theirs.push_back(b);
        apply(&SocketController::OnDeckCard, {{"card", a}, {"opponentCard", ""}});
      }
    }
    state.PauseTiming();
    if (auto* g = app->match.game) stateRequests += g->StateRequests();
    eng.Scenes().LoadScene(SceneName::UI);
    step(0.5);
    state.ResumeTiming();
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["events"] = static_cast<double>(micros.size());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["max_us"] = micros.back();
  }
  // Nonzero would mean the mirror lost step with the script.
  state.counters["state_requests"] = stateRequests;
}
BENCHMARK(BM_ApplyServerEvent)->Iterations(20)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
