#pragma once
// The two fixture screens of a tournament, one layout: the player's own row over the
// others', the cup's name, size and prize. TournamentFixture is the player's own cup (its
// back gives the cup up); TournamentSpectate watches another's and refreshes itself while
// it is shown.
#include <string>

#include "engine/Tasks.h"
#include "menus/Screen.h"
#include "menus/UIGroupName.h"

namespace halvorn::api::response {
struct TournamentSpectateResponse;
}

namespace menus {

class FixtureScreen : public Screen {
 public:
  FixtureScreen(UIManager& ui, const char* name) : Screen(ui, name) {}
  Bound<engine::Text> tournamentName{*this, "tournamentName"}, players{*this, "players"}, prize{*this, "prize"};
  // The player's own row, shown only when the player is in the fixture.
  Bound<engine::Node> myPlayerEntry{*this, "myPlayerEntry"};
  Bound<engine::Node> playersContent{*this, "playersContent", engine::WidgetKind::Transform};
  Bound<engine::Button> back{*this, "back"};
};

class TournamentFixtureScreen final : public FixtureScreen {
 public:
  explicit TournamentFixtureScreen(UIManager& ui) : FixtureScreen(ui, UIGroupName::TournamentFixture) {}
  // Back asks whether to give the cup up.
  void Wire() override;
};

class TournamentSpectateScreen final : public FixtureScreen {
 public:
  explicit TournamentSpectateScreen(UIManager& ui) : FixtureScreen(ui, UIGroupName::TournamentSpectate) {}
  Bound<engine::ScrollView> spectateScroll{*this, "spectateScroll"};
  void Wire() override;
  // The refresh ends with the screen.
  void OnExit() override;
  // A spectator answer: Home with a notice once the cup has ended, else the fixture,
  // fetched again every tournamentSpectatorRefreshTime seconds while it is shown.
  void Show(const halvorn::api::response::TournamentSpectateResponse& response);
  engine::TaskHandle refresh;

 private:
  void Refresh();
};

}  // namespace menus
