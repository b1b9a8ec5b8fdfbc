#include "connectivity/InternetConnection.h"

#include <memory>
#include <optional>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "engine/Tasks.h"
#include "engine/http/HttpClient.h"
#include "engine/Widgets.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace {

// The probe's own HTTP client lives on the host, so it goes with it.
class ConnectionProbe : public engine::Component {
 public:
  ~ConnectionProbe() override {
    if (auto* eng = engine::Engine::Current(); eng && pump_) eng->RemovePump(pump_);
  }
  void Send(const std::string& url, std::function<void(bool)> done) {
    if (!http_) {
      http_ = std::make_unique<engine::HttpClient>();
      engine::HttpClient* http = http_.get();
      pump_ = engine::Engine::Get().AddPump([http] { http->Poll(); });
    }
    engine::HttpRequest request;
    request.method = engine::HttpMethod::Head;
    request.url = url;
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

void Probe(engine::Node& host, const std::function<void(std::function<void(bool)>)>& hook, const std::string& url,
           std::function<void(bool)> done) {
  if (hook) {
    hook(std::move(done));
    return;
  }
  auto* prober = host.GetComponent<ConnectionProbe>();
  if (!prober) prober = host.AddComponent<ConnectionProbe>();
  prober->Send(url, std::move(done));
}

using Reach = InternetConnection::Reach;

// The words of the notice the watch put up last, empty when it has none up. The message
// popup is shared: a step that showed another message since owns it now.
std::string& ShownNotice() {
  static std::string words;
  return words;
}

std::string MessageShown() {
  engine::Node* popup = Popups::MessagePopup();
  auto* text = popup && popup->ActiveInHierarchy() ? popup->FindByKeyAs<engine::Text>("messageTextmesh") : nullptr;
  return text ? text->text : std::string();
}

void ShowNotice(const char* key) {
  HelperUtil::ShowMessage(key, {.buttons = PopupButtons::none});
  ShownNotice() = MessageShown();
}

// The game mode outlives the match: back in the menus after a practice match the player
// must still learn what is wrong.
bool InPracticeMatch() {
  return GameInfo::gameMode == GameMode::practice && GameState::CurrentScene() == GameScene::GamePlay;
}

engine::Task ProbeLoop(engine::Handle<engine::Node> host) {
  while (host.Get()) {
    const Reach previous = InternetConnection::reach;
    // The requests are only awaited; their answers arrive in a frame's network step.
    auto answer = std::make_shared<std::optional<bool>>();
    Probe(*host.Get(), InternetConnection::probe, InternetConnection::ProbeAddress(),
          [answer](bool reachable) { *answer = reachable; });
    while (!answer->has_value()) co_await engine::WaitNextFrame();
    Reach now = **answer ? Reach::online : Reach::networkDown;
    // A backend that does not answer is told from a network that is down by asking
    // somewhere else.
    if (now != Reach::online && host.Get() &&
        (InternetConnection::networkProbe || !InternetConnection::NetworkProbeAddress().empty())) {
      auto network = std::make_shared<std::optional<bool>>();
      Probe(*host.Get(), InternetConnection::networkProbe, InternetConnection::NetworkProbeAddress(),
            [network](bool reachable) { *network = reachable; });
      while (!network->has_value()) co_await engine::WaitNextFrame();
      if (**network) now = Reach::backendDown;
    }
    if (!host.Get()) co_return;
    InternetConnection::reach = now;
    InternetConnection::isConnected = now == Reach::online;
    if (!InternetConnection::isConnected) InternetConnection::anyProbeFailed = true;
    if (now != previous) {
      if (now == Reach::online) {
        InternetConnection::OnConnected.Invoke();
      } else if (now == Reach::backendDown) {
        InternetConnection::OnBackendUnreachable.Invoke();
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
  return HelperUtil::GameLibrary().GetRestAPIURL();
}

std::string InternetConnection::NetworkProbeAddress() {
  if (!HelperUtil::HasGameLibrary()) return {};
  auto& library = HelperUtil::GameLibrary();
  return library.internetProbeUrl == library.GetRestAPIURL() ? std::string() : library.internetProbeUrl;
}

bool InternetConnection::IsReachable(const engine::HttpResponse& response) {
  return response.TransportOk() && response.status == 200;
}

void InternetConnection::Reset() {
  Loop().Stop();
  reach = Reach::unknown;
  isConnected = false;
  anyProbeFailed = false;
  refreshRateInSeconds = 2;
  OnConnected.RemoveAll();
  OnDisconneted.RemoveAll();
  OnBackendUnreachable.RemoveAll();
  probe = nullptr;
  networkProbe = nullptr;
  ShownNotice().clear();
}

// ---- what the player sees of it ------------------------------------------------------

void InternetConnection::StartWatch() {
  if (!HelperUtil::instance) return;
  Init(HelperUtil::instance->GetNode());
  OnConnected.Add([] { HandleConnected(); });
  OnDisconneted.Add([] { HandleDisconnected(); });
  OnBackendUnreachable.Add([] { HandleBackendUnreachable(); });
}

void InternetConnection::HandleConnected() {
  DebugMessage::Log("Internet Connected:::");
  // Only the watch's own notice closes, and the loading screen only when the connection
  // had been lost: the first answer of a run (nothing was lost) or a return must not
  // take away a message or a loading screen that a request's answer or the player's own
  // step has put up meanwhile. (The first answer can come late on a busy device, after
  // the answer to the player's first request has shown its message.)
  if (!ShownNotice().empty() && MessageShown() == ShownNotice()) HelperUtil::HideMessage();
  ShownNotice().clear();
  if (anyProbeFailed) HelperUtil::HideLoading();
  const GameScene scene = GameState::CurrentScene();
  if (scene == GameScene::UI_Scene) {
    const bool dataReady = !ConnectivityHooks::isDataSetupCompleted || ConnectivityHooks::isDataSetupCompleted();
    // The first connection of a run finds the menu's own first load under way: asking
    // again would load the profile twice (and a second answer can undo what the player
    // did since). Only a load that may have failed for want of a network is repeated.
    if (anyProbeFailed && HelperUtil::IsSecondaryLoadingActive() && !dataReady &&
        ConnectivityHooks::setUserProfile)
      ConnectivityHooks::setUserProfile();
    const bool matchMaking = ConnectivityHooks::isMatchMaking && ConnectivityHooks::isMatchMaking();
    const bool onFixture =
        ConnectivityHooks::currentScreen && ConnectivityHooks::currentScreen() == "TournamentFixture";
    if ((matchMaking || onFixture) && ConnectivityHooks::sendGameState) ConnectivityHooks::sendGameState();
    return;
  }
  if (scene == GameScene::GamePlay && GameInfo::gameMode == GameMode::multiplayer) {
    HelperUtil::ShowLoading();
    if (ConnectivityHooks::sendGameState) ConnectivityHooks::sendGameState();
  }
}

void InternetConnection::HandleDisconnected() {
  DebugMessage::Log("Internet Disconnected:::");
  anyProbeFailed = true;
  if (InPracticeMatch()) return;
  ShowNotice("checkInternetConnection");
}

void InternetConnection::HandleBackendUnreachable() {
  DebugMessage::Log("Backend Unreachable:::");
  // Not the player's network: the server is busy, and the watch keeps asking; its answer
  // closes this as it closes the network's notice.
  anyProbeFailed = true;
  if (InPracticeMatch()) return;
  ShowNotice("serverError");
}
