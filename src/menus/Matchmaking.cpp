// Head to head: the stake screen, the confirmation, the matchmaking screen and its
// countdown, and the menu's side of the matchmaking events.
#include <cmath>
#include <cstdio>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "menus/HomeScreen.h"
#include "menus/MatchmakingScreens.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "shell/AppContext.h"
#include "shell/HelperExtension.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace rec = halvorn::socket::responses;

namespace {
// Falls back to the key itself when there is no library or no translation, so a label is never
// blank for lack of one.
std::string Localized(const std::string& key) {
  if (!HelperUtil::HasGameLibrary()) return key;
  return HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(key);
}

// The menu's side of the matchmaking events, for the socket handlers.
class Screens final : public online::MatchmakingScreens {
 public:
  // The client whose menus these are; its menus are there while their scene is.
  AppContext* app = nullptr;
  // The other methods reach the menus through Ui(), which does not test for null, so they may be
  // called only while this is true.
  bool Ready() const override { return app && app->menus; }
  void StopWaitingTimer() override { Ui().StopWaitingTimer(); }
  // The player is in the queue and may still leave, so the back button is shown with the
  // countdown. Without a library the wait is 60 seconds.
  void ShowQueued() override {
    auto& ui = Ui();
    ui.matchMaking->back->SetActive(true);
    ui.matchMaking->timer->SetActive(true);
    ui.StartWaitingTimer(HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().waitingScreenRandomTime : 60.0f);
    ui.ActivatePanel(UIGroupName::MatchMaking);
  }
  // With an opponent found there is no way back and no countdown to show. For a tournament
  // ShowSelfOnMatchMaking must come before the opponent's data, because it resets the opponent's
  // side to "..." and would wipe it.
  void ShowOpponent(const rec::FindMatchStatusResponse& body) override {
    auto& ui = Ui();
    ui.matchMaking->back->SetActive(false);
    ui.matchMaking->timer->SetActive(false);
    if (GameInfo::gameType == GameType::tournament) {
      // The next round's pairing: the player, the tournament's heading; the opponent follows.
      ui.ShowSelfOnMatchMaking();
      ui.matchMaking->heading->text = Localized("tournament");
      ui.matchMaking->message->text = Localized("playerFound");
    }
    ui.SetOpponentWaitingScreenData(body.userName, body.profileImage, body.avatar, body.badge);
    if (ui.currentPanel != UIGroupName::MatchMaking) ui.ActivatePanel(UIGroupName::MatchMaking);
  }
  // Ends either kind of loading, since confirming a match raises the first and leaving the
  // matchmaking screen raises the second. An empty message brings the player Home without a popup.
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
    ui.matchMaking->heading->text = Localized("playWithFriend");
    ui.matchMaking->message->text = Localized("waitingForFriend");
    ui.matchMaking->timer->SetActive(false);
    ui.matchMaking->back->SetActive(true);
    ui.ActivatePanel(UIGroupName::MatchMaking);
  }
  // The room id is copied into both actions, because the body is only a reference and the player
  // may answer long after this call has returned.
  void OfferGameRequest(const rec::GameRequestResponse& body) override {
    auto& ui = Ui();
    MessageActionData actions(
        "reject", "accept",
        ui.Owned([&ui, roomId = body.roomId] {
          ui.AnswerRequest(roomId, false);
          SocketController::isMatchMaking = false;
        }),
        ui.Owned([this, &ui, roomId = body.roomId] {
          // The mode, type and screen are set before the acceptance is sent, so they are ready
          // when the opponent's data arrives: ShowOpponent picks its heading by the game type.
          SocketController::isMatchMaking = true;
          HelperUtil::ShowLoading();
          GameInfo::gameMode = GameMode::multiplayer;
          GameInfo::gameType = GameType::playWithFriends;
          ui.app.wallet.SetStake(0);  // read from the balance when the match starts
          ShowWaitingForFriend();
          ui.AnswerRequest(roomId, true);
        }));
    HelperUtil::ShowSecondaryMessage(body.message, {.actions = std::move(actions), .reversed = true, .text = PopupText::asGiven});
  }
  void SetBadge(const std::string& badge) override { Ui().UpdateBadge(UIGroupName::Home, "badges", badge); }
  void ApplyLanguage(const std::string& language) override {
    // Only "sw" selects Swahili; any other value, an empty one included, selects English.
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
  // Static because SocketController keeps the pointer after this function returns. Each bind
  // points the same object at the current client.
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
}

// Both ways share the stake screen and differ in what "next" does: a random match asks for
// confirmation, a match with a friend opens the friends list. Either runs only once a stake is
// chosen.
void UIManager::OpenSelectAmount(bool random) {
  home->headToHead->SetActive(false);
  if (random) {
    selectAmount->Open([this] {
      if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
      // The stake is read when "next" is tapped; at the time of this binding it has yet to be
      // chosen.
      ConfirmationPopUpActions("confirmGame", std::to_string(coinsToPlay), [this] { ConfirmRandomMatch(); }, nullptr);
    });
  } else {
    selectAmount->Open([this] {
      if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
      ClearInputFields(UIGroupName::PlayWithFriends);
      SetFriendsListData("", true);
    });
  }
}

namespace menus {

// The button and its coins share an index, so the order of stakes must match that of kStakeCoins:
// the third button, i = 2, sets 200.
void SelectAmountScreen::Wire() {
  for (int i = 0; i < kStakes; ++i)
    OnClick(stakes[i], [this, i] {
      ui.coinsToPlay = kStakeCoins[i];
      Highlight(i);
    });
  OnClick(back, [this] {
    ui.coinsToPlay = 0;
    ui.Back(UIGroupName::Home);
  });
  OnClick(next, [this] {
    // Zero stands for no choice yet, as Open and the back button leave it.
    if (ui.coinsToPlay <= 0) {
      HelperUtil::ShowMessage("selectAmountMessage", PopupOptions::Notice());
      return;
    }
    if (onNext_) onNext_();
  });
}

// The stake and the highlight are reset together, so the screen never shows a choice that
// coinsToPlay does not hold.
void SelectAmountScreen::Open(std::function<void()> onNext) {
  ui.coinsToPlay = 0;
  Highlight(-1);
  onNext_ = std::move(onNext);
  ui.ActivatePanel(Name());
}

// An index of -1 equals no button's, so all of them are drawn as not selected.
void SelectAmountScreen::Highlight(int index) {
  auto sprite = [](const char* id) {
    return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetSprite(id) : engine::Sprite{};
  };
  for (int i = 0; i < kStakes; ++i) {
    stakes[i]->sprite = sprite(i == index ? "selectedAmount" : "unSelectedAmount");
    // Colour channels run from 0 to 1, hence the division: 60 / 255 makes the plain shadow about
    // 24% opaque, while the selected one is fully opaque.
    stakes[i]->shadow = i == index ? engine::DropShadow{true, {0, -10}, {128.0f / 255, 9.0f / 255, 141.0f / 255, 1}}
                                   : engine::DropShadow{true, {0, 4}, {0, 0, 0, 60.0f / 255.0f}};
  }
}

// Leaving is a request to the server, not a change of panel: the countdown stops, a loading covers
// the wait, and ShowHome later hides it and opens Home.
void MatchMakingScreen::Wire() {
  OnClick(back, [this] {
    HelperUtil::screenToOpen = ScreenToOpen::home;
    SocketController::isMatchMaking = false;
    StopTimer();
    HelperUtil::ShowSecondaryLoading("loading");
    if (ui.app.socket) ui.app.socket->Emit(SocketSystem::SelfExit_SE);
  });
}

// Fills the player's side and clears the opponent's name, picture and badge, so nobody from an
// earlier match is shown. It therefore has to run before ShowOpponent.
void MatchMakingScreen::ShowSelf() {
  opponentUsername->text = "...";
  UIManager::SetPlayerPicture(ui.app, opponentImage.Get(), "", "");
  ui.UpdateBadge(Name(), "opponentBadges", "");
  myUsername->text = HelperExtension::DisplayName(PlayerState::userName);
  UIManager::SetPlayerPicture(ui.app, myImage.Get(), PlayerState::profilePicture, PlayerState::avatarId);
  ui.UpdateBadge(Name(), "myBadges", PlayerState::badge);
}

// The texts follow GameInfo::gameType, which must be set by now. For a tournament neither branch
// applies, and the heading set by the caller stays.
void MatchMakingScreen::ShowOpponent(const std::string& userName, const std::string& profileImage,
                                     const std::string& avatarId, const std::string& badge) {
  opponentUsername->text = HelperExtension::DisplayName(userName);
  UIManager::SetPlayerPicture(ui.app, opponentImage.Get(), profileImage, avatarId);
  ui.UpdateBadge(Name(), "opponentBadges", badge);
  GameInfo::opponentBadge = badge;
  if (GameInfo::gameType == GameType::playWithFriends) {
    heading->text = Localized("playWithFriend");
    message->text = Localized("requestAccepted");
  } else if (GameInfo::gameType == GameType::random) {
    heading->text = Localized("randomMatch");
    message->text = Localized("playerFound");
  }
}

// Any countdown still running is stopped first, or two of them would write to the same text in
// turn.
void MatchMakingScreen::StartTimer(float seconds) {
  StopTimer();
  // The screen and the start are parameters, not captures: a coroutine keeps its parameters in its
  // own frame, while captures would vanish with the lambda when StartTimer returns.
  auto countdown = [](MatchMakingScreen* screen, float start) -> engine::Task {
    // The time left is worked out from this moment rather than by counting passes, so slow frames
    // do not stretch the wait.
    const double startedAt = engine::Engine::Get().GetClock().UtcSeconds();
    float left = start;
    bool first = true;
    while (true) {
      if (!first) {
        const double elapsed = engine::Engine::Get().GetClock().UtcSeconds() - startedAt;
        // From 60 seconds, 1.1 elapsed gives floor(58.9) + 1 = 59, and 59.5 gives floor(0.5) + 1 =
        // 1. At 60.1 the result is 0 and the countdown ends. The first pass skips this, as no time
        // elapsed would give 61.
        left = static_cast<float>(std::floor(start - elapsed) + 1);
        // The wait shows 00:01 last; the server ends it.
        if (left <= 0) co_return;
      }
      first = false;
      // A negative start ends here with nothing written; a start of 0 shows 00:00 once.
      if (left < 0) co_return;
      const int whole = static_cast<int>(left);
      char text[16];
      // 75 seconds read "01:15". The remainder by 100 holds the minutes to two digits, so the text
      // fits the buffer.
      std::snprintf(text, sizeof text, "%02d:%02d", whole / 60 % 100, whole % 60);
      screen->timer->text = text;
      // Ten passes a second keep the shown second within about a tenth of the clock.
      co_await engine::WaitSeconds(0.1);
    }
  };
  timer_ = engine::Engine::Get().Tasks().Start(ui.GetNode(), countdown(this, seconds));
}

// StartTimer also calls this before the first countdown, when the handle holds no task yet.
void MatchMakingScreen::StopTimer() { timer_.Stop(); }

}  // namespace menus

void UIManager::ShowSelfOnMatchMaking() { matchMaking->ShowSelf(); }

// Sets up the match and asks the server for an opponent, but does not open the matchmaking screen:
// ShowQueued does that. The wallet, GameInfo and the request all take the same coinsToPlay, so the
// three stakes agree.
void UIManager::ConfirmRandomMatch() {
  GameInfo::gameMode = GameMode::multiplayer;
  GameInfo::gameType = GameType::random;
  app.wallet.SetStake(coinsToPlay);
  matchMaking->back->SetActive(true);
  ShowSelfOnMatchMaking();
  matchMaking->heading->text = Localized("randomMatch");
  matchMaking->message->text = Localized("findingPlayers");
  GameInfo::stake = coinsToPlay;
  if (app.socket)
    app.socket->Request(SocketSystem::RandomMatch_SE, rec::RandomMatchRequest{coinsToPlay}, SocketController::RefusedMatchmaking);
  HelperUtil::ShowLoading();
}

void UIManager::StartWaitingTimer(float startTime) { matchMaking->StartTimer(startTime); }

void UIManager::StopWaitingTimer() { matchMaking->StopTimer(); }

void UIManager::SetOpponentWaitingScreenData(const std::string& userName, const std::string& profileImage,
                                             const std::string& avatarId, const std::string& badge) {
  matchMaking->ShowOpponent(userName, profileImage, avatarId, badge);
}
