// Head to head: the stake screen, the confirmation, the matchmaking screen and its
// countdown, and the menu's side of the matchmaking events.
#include <cmath>
#include <cstdio>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "shell/AppContext.h"
#include "shell/HelperExtension.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace rec = halvorn::socket::responses;

namespace {
constexpr const char* kStakes[] = {"coins_50", "coins_100", "coins_200", "coins_500"};
constexpr int kStakeCoins[] = {50, 100, 200, 500};

std::string Localized(const std::string& key) {
  if (!HelperUtil::HasGameLibrary()) return key;
  return HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(key);
}

// The menu's side of the matchmaking events, for the socket handlers.
class Screens final : public online::MatchmakingScreens {
 public:
  // The client whose menus these are; its menus are there while their scene is.
  AppContext* app = nullptr;
  bool Ready() const override { return app && app->menus; }
  void StopWaitingTimer() override { Ui().StopWaitingTimer(); }
  void ShowQueued() override {
    auto& ui = Ui();
    if (auto* b = ui.GetButton(UIGroupName::MatchMaking, "back")) b->SetActive(true);
    if (auto* t = ui.GetText(UIGroupName::MatchMaking, "timerTxt")) t->SetActive(true);
    ui.StartWaitingTimer(HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().waitingScreenRandomTime : 60.0f);
    ui.ActivatePanel(UIGroupName::MatchMaking);
  }
  void ShowOpponent(const rec::FindMatchStatusResponse& body) override {
    auto& ui = Ui();
    if (auto* b = ui.GetButton(UIGroupName::MatchMaking, "back")) b->SetActive(false);
    if (auto* t = ui.GetText(UIGroupName::MatchMaking, "timerTxt")) t->SetActive(false);
    if (GameInfo::gameType == GameType::tournament) {
      // The next round's pairing: the player, the tournament's heading; the opponent follows.
      ui.ShowSelfOnMatchMaking();
      ui.SetText(UIGroupName::MatchMaking, "heading", Localized("tournament"));
      ui.SetText(UIGroupName::MatchMaking, "messageTxt", Localized("playerFound"));
    }
    ui.SetOpponentWaitingScreenData(body.userName, body.profileImage, body.avatar, body.badge);
    if (ui.currentPanel != UIGroupName::MatchMaking) ui.ActivatePanel(UIGroupName::MatchMaking);
  }
  void ShowHome(const std::string& message) override {
    auto& ui = Ui();
    HelperUtil::HideLoading();
    HelperUtil::HideSecondaryLoading();
    if (!message.empty()) HelperUtil::ShowSecondaryMessage(message, PopupOptions::ServerNotice());
    ui.ActivatePanel(UIGroupName::Home);
    ui.SetUserProfile();
  }
  void ShowWaitingForFriend() override {
    auto& ui = Ui();
    ui.ShowOverlay(UIGroupName::Other::ConfirmationPopUp, "confirmationPopUp", false);
    ui.ShowSelfOnMatchMaking();
    ui.SetText(UIGroupName::MatchMaking, "heading", Localized("playWithFriend"));
    ui.SetText(UIGroupName::MatchMaking, "messageTxt", Localized("waitingForFriend"));
    if (auto* t = ui.GetText(UIGroupName::MatchMaking, "timerTxt")) t->SetActive(false);
    if (auto* b = ui.GetButton(UIGroupName::MatchMaking, "back")) b->SetActive(true);
    ui.ActivatePanel(UIGroupName::MatchMaking);
  }
  void SetBadge(const std::string& badge) override { Ui().UpdateBadge(UIGroupName::Home, "badges", badge); }
  void ApplyLanguage(const std::string& language) override {
    const GameLanguage wanted = language == "sw" ? GameLanguage::Swahili : GameLanguage::English;
    // The confirmation names the language: applied as named, so a repeated answer is no toggle.
    Ui().ChangeLanguage(UIGroupName::Settings, PlayerState::gameLanguage() != wanted);
  }
  std::string CurrentScreen() const override { return Ui().currentPanel; }

 private:
  UIManager& Ui() const { return *app->menus; }
};
}  // namespace

void UIManager::BindMatchmaking() {
  static Screens screens;
  screens.app = &app;
  SocketController::menus = &screens;
  OnClick(UIGroupName::HeadToHead, "randomPlay", [this] {
    if (PlayerState::loginType() == LoginType::guest) return GuestUserLoginPopUp();
    OpenSelectAmount(true);
  });
  OnClick(UIGroupName::HeadToHead, "playWithFriends", [this] {
    if (PlayerState::loginType() == LoginType::guest) return GuestUserLoginPopUp();
    OpenSelectAmount(false);
  });
  for (std::size_t i = 0; i < std::size(kStakes); ++i)
    OnClick(UIGroupName::SelectAmount, kStakes[i], [this, i] {
      coinsToPlay = kStakeCoins[i];
      UpdateSelectAmountButtons(kStakes[i]);
    });
  OnClick(UIGroupName::SelectAmount, "back", [this] {
    coinsToPlay = 0;
    Back(UIGroupName::Home);
  });
  OnClick(UIGroupName::MatchMaking, "back", [this] {
    HelperUtil::screenToOpen = ScreenToOpen::home;
    SocketController::isMatchMaking = false;
    StopWaitingTimer();
    HelperUtil::ShowSecondaryLoading("loading");
    if (app.socket) app.socket->Emit(SocketSystem::SelfExit_SE);
  });
}

void UIManager::OpenSelectAmount(bool random) {
  coinsToPlay = 0;
  UpdateSelectAmountButtons("");
  if (random) {
    AddNextButtonFunctionality([this] {
      if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
      ConfirmationPopUpActions("confirmGame", std::to_string(coinsToPlay), [this] { ConfirmRandomMatch(); }, nullptr);
    });
  } else {
    AddNextButtonFunctionality([this] {
      if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
      ClearInputFields(UIGroupName::PlayWithFriends);
      SetFriendsListData("", true);
    });
  }
  if (auto* h = HeadToHead()) h->SetActive(false);
  ActivatePanel(UIGroupName::SelectAmount);
}

void UIManager::AddNextButtonFunctionality(std::function<void()> onClick) {
  auto* next = GetButton(UIGroupName::SelectAmount, "next");
  if (!next) return;
  next->onClick.RemoveAll();
  next->onClick.Add(Owned([this, onClick = std::move(onClick)] {
    PlayClick();
    if (coinsToPlay <= 0) {
      HelperUtil::ShowMessage("selectAmountMessage", PopupOptions::Notice());
      return;
    }
    if (onClick) onClick();
  }));
}

void UIManager::UpdateSelectAmountButtons(const std::string& buttonName) {
  auto sprite = [](const char* id) { return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetSprite(id) : engine::Sprite{}; };
  for (const char* key : kStakes) {
    auto* b = GetButton(UIGroupName::SelectAmount, key);
    if (!b) continue;
    b->sprite = sprite("unSelectedAmount");
    b->shadow = {true, {0, 4}, {0, 0, 0, 60.0f / 255.0f}};
  }
  if (buttonName.empty()) return;
  if (auto* b = GetButton(UIGroupName::SelectAmount, buttonName)) {
    b->sprite = sprite("selectedAmount");
    b->shadow = {true, {0, -10}, {128.0f / 255, 9.0f / 255, 141.0f / 255, 1}};
  }
}

void UIManager::ShowSelfOnMatchMaking() {
  const std::string s = UIGroupName::MatchMaking;
  SetText(s, "opponentUsername", "...");
  SetProfilePicture(s, "opponentImage", "", "");
  UpdateBadge(s, "opponentBadges", "");
  SetText(s, "myUsername", HelperExtension::DisplayName(PlayerState::userName));
  SetProfilePicture(s, "myImage", PlayerState::profilePicture, PlayerState::avatarId);
  UpdateBadge(s, "myBadges", PlayerState::badge);
}

void UIManager::ConfirmRandomMatch() {
  GameInfo::gameMode = GameMode::multiplayer;
  GameInfo::gameType = GameType::random;
  CurrentWallet().SetStake(coinsToPlay);
  if (auto* b = GetButton(UIGroupName::MatchMaking, "back")) b->SetActive(true);
  ShowSelfOnMatchMaking();
  SetText(UIGroupName::MatchMaking, "heading", Localized("randomMatch"));
  SetText(UIGroupName::MatchMaking, "messageTxt", Localized("findingPlayers"));
  GameInfo::stake = coinsToPlay;
  if (app.socket)
    app.socket->Request(SocketSystem::RandomMatch_SE, rec::RandomMatchRequest{coinsToPlay}, SocketController::RefusedMatchmaking);
  HelperUtil::ShowLoading();
}

void UIManager::StartWaitingTimer(float startTime) {
  StopWaitingTimer();
  time = startTime;
  stopTimer = false;
  auto countdown = [](UIManager* ui, float start) -> engine::Task {
    ui->timerStartTime = engine::Engine::Get().GetClock().UtcSeconds();
    bool first = true;
    while (true) {
      if (!first) {
        const double elapsed = engine::Engine::Get().GetClock().UtcSeconds() - ui->timerStartTime;
        ui->time = static_cast<float>(std::floor(start - elapsed) + 1);
        // The wait shows 00:01 last; the server ends it.
        if (ui->time <= 0) {
          ui->StopWaitingTimer();
          co_return;
        }
      }
      first = false;
      if (ui->time < 0 || ui->stopTimer) co_return;
      const int whole = static_cast<int>(ui->time);
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d", whole / 60 % 100, whole % 60);
      ui->SetText(UIGroupName::MatchMaking, "timerTxt", text);
      co_await engine::WaitSeconds(0.1);
    }
  };
  waitingTimer = engine::Engine::Get().Tasks().Start(GetNode(), countdown(this, startTime));
}

void UIManager::StopWaitingTimer() {
  stopTimer = true;
  if (waitingTimer.Running()) waitingTimer.Stop();
  waitingTimer = {};
}

void UIManager::SetOpponentWaitingScreenData(const std::string& userName, const std::string& profileImage,
                                             const std::string& avatarId, const std::string& badge) {
  const std::string s = UIGroupName::MatchMaking;
  SetText(s, "opponentUsername", HelperExtension::DisplayName(userName));
  SetProfilePicture(s, "opponentImage", profileImage, avatarId);
  UpdateBadge(s, "opponentBadges", badge);
  GameInfo::opponentBadge = badge;
  if (GameInfo::gameType == GameType::playWithFriends) {
    SetText(s, "heading", Localized("playWithFriend"));
    SetText(s, "messageTxt", Localized("requestAccepted"));
  } else if (GameInfo::gameType == GameType::random) {
    SetText(s, "heading", Localized("randomMatch"));
    SetText(s, "messageTxt", Localized("playerFound"));
  }
}
