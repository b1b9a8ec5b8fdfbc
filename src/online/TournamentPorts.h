#pragma once
// What the tournament handlers call in the menus (installed by them). Missing, or not
// ready while the menu scene is not up, the handler does only its own part.
#include <functional>
#include <string>
#include <vector>

#include "online/responses/tournament.h"

class AppContext;

namespace online {

class TournamentScreens {
 public:
  virtual ~TournamentScreens() = default;
  virtual bool Ready() const = 0;
  // The tournament list's rows (ids not listed are skipped).
  virtual void SetRegisteredPlayersCount(const std::string& id, int count) = 0;
  virtual void ShowJoinButton(const std::vector<std::string>& ids) = 0;
  // The list fetched again without switching to it.
  virtual void RefreshTournaments() = 0;
  // The fixture screen filled (and shown unless the player is matchmaking).
  virtual void SetTournamentFixture(const halvorn::socket::responses::TournamentFixtureResponse& body) = 0;
  virtual std::string CurrentScreen() const = 0;
  virtual void ShowHome() = 0;
  // The match scene's result popup said the player's tournament is over (any scene).
  virtual bool MatchShowsTournamentEnd(const AppContext& app) const = 0;
  // In the match scene: reports true when the match is stuck (nothing left to play, or no
  // turn running) a while after the call. Missing: never.
  virtual void CheckStuck(AppContext& app, std::function<void(bool stuck)> report) {
    (void)app;
    (void)report;
  }
  // The tournament's fixture as the backend has it now, asked by `app`'s REST client
  // (the match scene has no menus). Missing: never called back.
  virtual void FetchFixture(AppContext& app,
                            std::function<void(const halvorn::socket::responses::TournamentFixtureResponse&)> done) {
    (void)app;
    (void)done;
  }
};

}  // namespace online
