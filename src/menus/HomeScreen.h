#pragma once
// Home: the player's own corner (picture, name, flag, coins), the ways into every mode and
// feature, and its two overlays (head to head, settings), which are closed whenever Home
// is shown.
#include <functional>
#include <string>

#include "menus/Screen.h"
#include "menus/UIGroupName.h"

namespace menus {

class HomeScreen final : public Screen {
 public:
  explicit HomeScreen(UIManager& ui) : Screen(ui, UIGroupName::Home) {}
  Bound<engine::Button> practiceMode{*this, "practiceMode"}, headToHeadButton{*this, "headToHead"};
  Bound<engine::Button> tournament{*this, "tournament"}, howToPlay{*this, "howToPlay"};
  Bound<engine::Button> settingsButton{*this, "settings"}, notifications{*this, "notifications"};
  Bound<engine::Button> profile{*this, "profile"}, leaderboard{*this, "leaderboard"}, shop{*this, "shop"};
  Bound<engine::Button> invite{*this, "invite"}, rateUs{*this, "rateUs"}, history{*this, "history"};
  Bound<engine::Text> userName{*this, "userName"}, coins{*this, "coins"};
  Bound<engine::Image> profileImage{*this, "profileImage"}, country{*this, "country"};
  // The coin counter, hidden for a guest.
  Bound<engine::Node> coinHolder{*this, "coinHolder"};
  Bound<engine::Node> headToHead{*this, "headToHead"}, settings{*this, "settings"};
  Bound<engine::HorizontalLayout> bottomBar{*this, "bottomBar", engine::WidgetKind::Transform};

  void Wire() override;
  // A button of Home: the guest gate first when the feature needs an account.
  void OnTap(const Bound<engine::Button>& button, bool guestGate, std::function<void()> action);
  void CloseOverlays();
  // The player's corner: the picture (or avatar), the name as given (already shortened)
  // and the flag of the country, none when it has no flag.
  void ShowPlayer(const std::string& picture, const std::string& avatar, const std::string& name,
                  const std::string& countryName);
};

}  // namespace menus
