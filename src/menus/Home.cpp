// Home: the practice match, the guest gate in front of the account features, and the ways
// back of screens whose own behaviour is not bound yet.
#include <algorithm>
#include <cctype>

#include "backend/RestAPIManager.h"
#include "configuration/GameLibrary.h"
#include "engine/Engine.h"
#include "menus/HomeScreen.h"
#include "menus/UIManager.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

void UIManager::StartPracticeMatch() {
  GameInfo::gameMode = GameMode::practice;
  GameInfo::gameType = GameType::none;
  app.wallet.SetStake(0);
  // The match shows the player's badge as Home does, not one left by an earlier match.
  GameInfo::myBadge = PlayerState::badge;
  HelperUtil::LoadScene(SceneName::Game);
}

namespace menus {

void HomeScreen::OnTap(const Bound<engine::Button>& button, bool guestGate, std::function<void()> action) {
  OnClick(button, [this, guestGate, action = std::move(action)] {
    if (guestGate && PlayerState::loginType() == LoginType::guest) {
      ui.GuestUserLoginPopUp();
      return;
    }
    if (action) action();
  });
}

void HomeScreen::Wire() {
  OnTap(practiceMode, false, [this] { ui.StartPracticeMatch(); });
  OnTap(headToHeadButton, true, [this] {
    // Every way on from the overlay needs the game server: without a network the player
    // learns it here, not on a matchmaking screen that never fills.
    if (!RestAPIManager::IsConnectedToInternet()) {
      HelperUtil::ShowMessage("checkInternetConnection", PopupOptions::Notice());
      return;
    }
    headToHead->SetActive(true);
  });
  OnTap(tournament, true, [this] { ui.SetTournaments(true); });
  OnTap(notifications, true, [this] { ui.SetNotificationData(); });
}

void HomeScreen::CloseOverlays() {
  headToHead->SetActive(false);
  settings->SetActive(false);
}

void HomeScreen::ShowPlayer(const std::string& picture, const std::string& avatar, const std::string& name,
                            const std::string& countryName) {
  // The default first, so a picture still on its way never leaves the last player's.
  UIManager::SetPlayerPicture(ui.app, profileImage.Get(), "", "");
  UIManager::SetPlayerPicture(ui.app, profileImage.Get(), picture, avatar);
  userName->text = name;
  std::string code = countryName;
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  engine::Sprite flag = !code.empty() && HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetCountryFlag(code) : nullptr;
  country->SetActive(flag != nullptr);
  if (flag) country->sprite = flag;
}

}  // namespace menus

void UIManager::BindHome() {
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
          (group == std::string(UIGroupName::HeadToHead) ? home->headToHead : home->settings)->SetActive(false);
        });
}
