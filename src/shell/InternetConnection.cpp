#include "shell/InternetConnection.h"

#include <memory>
#include <optional>

#include "engine/Engine.h"
#include "engine/Tasks.h"
#include "engine/http/HttpClient.h"
#include "shell/DebugMessage.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/State.h"

namespace {

// The probe's own HTTP client lives on the host, so it goes with it.
class ConnectionProbe : public engine::Component {
 public:
  ~ConnectionProbe() override {
    if (auto* eng = engine::Engine::Current(); eng && pump_) eng->RemovePump(pump_);
  }
  void Send(std::function<void(bool)> done) {
    if (!http_) {
      http_ = std::make_unique<engine::HttpClient>();
      engine::HttpClient* http = http_.get();
      pump_ = engine::Engine::Get().AddPump([http] { http->Poll(); });
    }
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Head;
    request.url = InternetConnection::ProbeAddress();
    request.timeoutSeconds = InternetConnection::kProbeTimeoutSeconds;
    http_->Send(std::move(request), [done = std::move(done)](const engine::HttpResponse& response) {
      done(InternetConnection::IsReachable(response));
    });
  }

 private:
  std::unique_ptr<engine::HttpClient> http_;
  engine::ListenerId pump_ = 0;
};

engine::TaskHandle& Loop() {
  static engine::TaskHandle handle;
  return handle;
}

void Probe(engine::Node& host, std::function<void(bool)> done) {
  if (InternetConnection::probe) {
    InternetConnection::probe(std::move(done));
    return;
  }
  auto* prober = host.GetComponent<ConnectionProbe>();
  if (!prober) prober = host.AddComponent<ConnectionProbe>();
  prober->Send(std::move(done));
}

engine::Task ProbeLoop(engine::Handle<engine::Node> host) {
  while (auto* node = host.Get()) {
    const bool previous = InternetConnection::isConnected;
    auto answer = std::make_shared<std::optional<bool>>();
    Probe(*node, [answer](bool reachable) { *answer = reachable; });
    // The request is only awaited; its answer arrives in a frame's network step.
    while (!answer->has_value()) co_await engine::WaitNextFrame();
    InternetConnection::isConnected = **answer;
    if (!InternetConnection::isConnected) InternetConnection::anyProbeFailed = true;
    if (InternetConnection::isConnected != previous) {
      if (InternetConnection::isConnected) {
        InternetConnection::OnConnected.Invoke();
      } else {
        InternetConnection::OnDisconneted.Invoke();
      }
    }
    co_await engine::WaitRealSeconds(InternetConnection::refreshRateInSeconds);
  }
}

}  // namespace

void InternetConnection::Init(engine::Node* host) {
  Loop().Stop();
  if (!host) return;
  Loop() = engine::Engine::Get().Tasks().Start(host, ProbeLoop(host->GetHandle()));
}

std::string InternetConnection::ProbeAddress() {
  if (!HelperUtil::HasGameLibrary()) return {};
  auto& library = HelperUtil::GameLibrary();
  return library.internetProbeUrl.empty() ? library.GetRestAPIURL() : library.internetProbeUrl;
}

bool InternetConnection::IsReachable(const engine::HttpResponse& response) {
  return response.TransportOk() && response.status == 200;
}

void InternetConnection::Reset() {
  Loop().Stop();
  isConnected = false;
  anyProbeFailed = false;
  refreshRateInSeconds = 2;
  OnConnected.RemoveAll();
  OnDisconneted.RemoveAll();
  probe = nullptr;
}

// ---- the shell object's handlers -------------------------------------------------------

void HelperUtil::StartInternetWatch() {
  if (!instance) return;
  InternetConnection::Init(instance->GetNode());
  InternetConnection::OnConnected.Add([] { OnInternetConnected(); });
  InternetConnection::OnDisconneted.Add([] { OnInternetDisconnected(); });
}

void HelperUtil::OnInternetConnected() {
  DebugMessage::Log("Internet Connected:::");
  HideMessage();
  HideLoading();
  const GameScene scene = GameState::CurrentScene();
  if (scene == GameScene::UI_Scene) {
    const bool dataReady = !ConnectivityHooks::isDataSetupCompleted || ConnectivityHooks::isDataSetupCompleted();
    // The first connection of a run finds the menu's own first load under way: asking
    // again would load the profile twice (and a second answer can undo what the player
    // did since). Only a load that may have failed for want of a network is repeated.
    if (InternetConnection::anyProbeFailed && IsSecondaryLoadingActive() && !dataReady &&
        ConnectivityHooks::setUserProfile)
      ConnectivityHooks::setUserProfile();
    const bool matchMaking = ConnectivityHooks::isMatchMaking && ConnectivityHooks::isMatchMaking();
    const bool onFixture =
        ConnectivityHooks::currentScreen && ConnectivityHooks::currentScreen() == "TournamentFixture";
    if ((matchMaking || onFixture) && ConnectivityHooks::sendGameState) ConnectivityHooks::sendGameState();
    return;
  }
  if (scene == GameScene::GamePlay && GameInfo::gameMode == GameMode::multiplayer) {
    ShowLoading(true, "loading", false, 3);
    if (ConnectivityHooks::sendGameState) ConnectivityHooks::sendGameState();
  }
}

void HelperUtil::OnInternetDisconnected() {
  DebugMessage::Log("Internet Disconnected:::");
  // The game mode outlives the match: back in the menus after a practice match the
  // player must still learn that the network is gone.
  const bool inPractice =
      GameInfo::gameMode == GameMode::practice && GameState::CurrentScene() == GameScene::GamePlay;
  if (inPractice) return;
  ShowMessage("checkInternetConnection", nullptr, true, true, false, false);
}
