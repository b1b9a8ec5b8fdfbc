#pragma once
// The real menu scene against a recording backend on loopback: every call succeeds with an
// empty record unless the test gives its path an answer, or names it as the one that fails
// and how. A path can also be held: its answer waits until the test lets it go, so that a
// test can put other answers before it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/RestAPIManager.h"
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/RecyclingList.h"
#include "menus/MenuScene.h"
#include "menus/RequestPolicy.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "session/Session.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/SessionHooks.h"
#include "shell/TextWidgets.h"
#include "state/State.h"
#include "support/RecordingServer.h"

namespace menus_test {

using namespace std::chrono_literals;
using nlohmann::json;

enum class Failure { Transport, Refused400, SessionEnded401, Malformed };

inline const char* Name(Failure f) {
  switch (f) {
    case Failure::Transport: return "no answer";
    case Failure::Refused400: return "400 with a message";
    case Failure::SessionEnded401: return "401";
    case Failure::Malformed: return "an HTML page for an answer";
  }
  return "?";
}

struct RestMenuFixture : ::testing::Test {
  std::shared_ptr<engine::ManualTimeSource> time = std::make_shared<engine::ManualTimeSource>();
  std::unique_ptr<tests::RecordingServer> server;
  std::unique_ptr<AppContext> app;  // goes after the engine
  std::unique_ptr<engine::Engine> eng;
  std::shared_ptr<GameLibrary> library;
  UIManager* ui = nullptr;
  // The path (its end) of the call under test, and how it fails; every other call succeeds.
  std::string failingPath;
  Failure failure = Failure::Refused400;
  std::map<std::string, json> answers;
  // The path (its end) whose answers wait until Release; empty holds none.
  std::string heldPath;
  std::mutex heldMutex;
  std::condition_variable heldChanged;
  bool released = false;

  void Hold(std::string path) {
    std::lock_guard lock(heldMutex);
    heldPath = std::move(path);
    released = false;
  }
  void Release() {
    {
      std::lock_guard lock(heldMutex);
      released = true;
    }
    heldChanged.notify_all();
  }
  // Waits (on the server's thread) while the path is held; a test that never lets go
  // is answered after a while rather than hanging.
  void WaitIfHeld(const std::string& path) {
    std::unique_lock lock(heldMutex);
    if (heldPath.empty() || !path.ends_with(heldPath)) return;
    heldChanged.wait_for(lock, 10s, [this] { return released; });
  }

  static tests::ScriptedReply Reply(int status, std::string body) {
    tests::ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }

  void SetUp() override {
    failingPath.clear();
    Hold({});
    server = std::make_unique<tests::RecordingServer>();
    server->SetResponder([this](const tests::RecordedRequest& req) -> std::optional<tests::ScriptedReply> {
      WaitIfHeld(req.path);
      if (!failingPath.empty() && req.path.ends_with(failingPath)) {
        switch (failure) {
          case Failure::Refused400: return Reply(400, R"({"success":false,"message":"Refused by the server"})");
          case Failure::SessionEnded401: return Reply(401, R"({"success":false,"message":"Your session has ended"})");
          case Failure::Malformed: return Reply(200, "<!DOCTYPE html><html><body>Bad gateway</body></html>");
          case Failure::Transport: break;
        }
      }
      for (auto& [path, body] : answers)
        if (req.path.ends_with(path)) return Reply(200, body.dump());
      return Reply(200, R"({"success":true,"message":"","data":{}})");
    });
    eng = std::make_unique<engine::Engine>(time);
    app = std::make_unique<AppContext>(*eng);
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library);
    library = load.library;
    library->_fetchedRestAPIURL = server->BaseUrl();
    HelperUtil::Create(library);
    shell::RegisterTemplateComponents();
    PlayerState::Reset();
    PlayerState::SetGameLanguage(GameLanguage::English);
    SessionHooks::loginAfterLogout = false;
    HelperUtil::screenToOpen = ScreenToOpen::home;
    SocketController::isMatchMaking = false;
    RestAPIManager::reachabilityOverride = [] { return true; };
    RestAPIManager::Create(*app);
    UIManager::strictRegistry = false;
    menus::RegisterMenuScene(eng->Scenes(), *app);
    eng->Scenes().Register(SceneName::Game, nullptr);
    eng->Scenes().LoadScene(SceneName::UI);
    eng->Step();
    ui = app->menus;
    ASSERT_NE(ui, nullptr);
    Settle();
    Quiet();
  }
  void TearDown() override {
    Release();
    eng.reset();
    app.reset();
    server.reset();
    RestAPIManager::reachabilityOverride = nullptr;
  }

  void Frame(double seconds = 1.0 / 32) {
    time->Advance(seconds);
    eng->Step();
  }
  bool Settle() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (app->rest && app->rest->PendingRequests() > 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
      std::this_thread::sleep_for(200us);
    }
    Frame();
    return true;
  }
  // Frames until `done`, within a few seconds of real time: the answers come over loopback.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
      std::this_thread::sleep_for(200us);
    }
    return true;
  }
  void Quiet() {
    HelperUtil::HideMessage();
    HelperUtil::HideSecondaryMessage();
    HelperUtil::HideSecondaryLoading();
    HelperUtil::HideLoading();
  }
  void SignedIn() {
    session::SetAuthToken("Bearer t");
    PlayerState::SetLoginType(LoginType::email);
    PlayerState::Id = "me";
    SessionHooks::loginAfterLogout = false;
  }
  void Tap(engine::Button* b) {
    ASSERT_NE(b, nullptr);
    b->Tap();
    Frame();
  }
  void Type(const char* screen, const char* key, const std::string& text) {
    auto* f = ui->GetInputField(screen, key);
    ASSERT_NE(f, nullptr) << screen << "/" << key;
    f->SetText(text);
  }
  std::string Typed(const char* screen, const char* key) {
    auto* f = ui->GetInputField(screen, key);
    return f ? f->GetText() : "<none>";
  }
  bool Shown(const char* screen) {
    auto* s = ui->registry.Screen(screen);
    return s && s->ActiveInHierarchy();
  }
  // Requests whose path ends so; with a method, only those of that method.
  std::size_t Sent(const std::string& path, const std::string& method = {}) {
    std::size_t n = 0;
    for (auto& r : server->Requests())
      if (r.path.ends_with(path) && (method.empty() || r.method == method)) ++n;
    return n;
  }
  // The bound row of that player (or request) on a list, or null.
  engine::Node* ListRow(menus::ListKind kind, const std::string& id) {
    auto* list = ui->ListOf(kind);
    if (!list) return nullptr;
    for (int i = 0; i < list->Count(); ++i)
      if (auto* row = list->RowNode(i); row && row->name == id) return row;
    return nullptr;
  }
  static bool Shows(engine::Node* row, const char* key) {
    auto* n = row ? row->FindByKey(key) : nullptr;
    return n && n->ActiveSelf();
  }
  static json Answer(json data) { return {{"success", true}, {"message", ""}, {"data", std::move(data)}}; }
  static std::string Popup(engine::Node* popup) {
    if (!popup || !popup->ActiveInHierarchy()) return {};
    auto* t = popup->FindByKeyAs<engine::Text>("messageTextmesh");
    return t ? t->text : std::string();
  }
  std::string L(const char* key) { return library->GetLocalizedValue(GameLanguage::English, key).value_or(key); }
  static engine::Button* PopupButton(engine::Node* popup, const char* key) {
    return popup ? popup->FindByKeyAs<engine::Button>(key) : nullptr;
  }
};


}  // namespace menus_test
