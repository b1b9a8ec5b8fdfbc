// Home: the practice match, the guest gate in front of the account features, and the ways
// back of screens whose own behaviour is not bound yet.
#include "backend/RestAPIManager.h"
#include "engine/Engine.h"
#include "menus/UIManager.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

void UIManager::StartPracticeMatch() {
  GameInfo::gameMode = GameMode::practice;
  GameInfo::gameType = GameType::none;
  CurrentWallet().SetStake(0);
  // The match shows the player's badge as Home does, not one left by an earlier match.
  GameInfo::myBadge = PlayerState::badge;
  HelperUtil::LoadScene(SceneName::Game);
}

void UIManager::HomeButton(const std::string& key, bool guestGate, std::function<void()> action) {
  OnClick(UIGroupName::Home, key, [this, guestGate, action = std::move(action)] {
    if (guestGate && PlayerState::loginType() == LoginType::guest) {
      GuestUserLoginPopUp();
      return;
    }
    if (action) action();
  });
}

void UIManager::BindHome() {
  HomeButton("practiceMode", false, [this] { StartPracticeMatch(); });
  HomeButton("headToHead", true, [this] {
    // Every way on from the overlay needs the game server: without a network the player
    // learns it here, not on a matchmaking screen that never fills.
    if (!RestAPIManager::IsConnectedToInternet()) {
      HelperUtil::ShowMessage("checkInternetConnection", PopupOptions::Notice());
      return;
    }
    if (auto* h = HeadToHead()) h->SetActive(true);
  });
  HomeButton("tournament", true, [this] { SetTournaments(true); });
  HomeButton("notifications", true, [this] { SetNotificationData(); });
  BindProfile();
  BindShop();
  BindFriends();
  BindMatchmaking();
  BindTournaments();
  BindHistory();
  BindRemainingWaysBack();
}

void UIManager::BindRemainingWaysBack() {
  for (const auto& name : registry.ScreenNames()) {
    if (name == UIGroupName::Welcome || name == UIGroupName::Home) continue;
    for (const char* key : {"back", "close"})
      if (registry.Has(name, key, engine::WidgetKind::Button))
        if (auto* b = GetButton(name, key); b && b->onClick.Count() == 0) {
          OnClick(name, key, [this] { ActivatePanel(UIGroupName::Home); });
          break;
        }
  }
  // The two groups inside Home close by display.
  for (const char* group : {UIGroupName::HeadToHead, UIGroupName::Settings})
    if (registry.Has(group, "close", engine::WidgetKind::Button))
      if (auto* b = GetButton(group, "close"); b && b->onClick.Count() == 0)
        OnClick(group, "close", [this, group] {
          const char* key = group == std::string(UIGroupName::HeadToHead) ? "headToHead" : "settings";
          if (auto* o = GetGameObject(UIGroupName::Home, key)) o->SetActive(false);
        });
}
