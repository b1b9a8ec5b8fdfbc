#pragma once
// The rows of the tournament screens: one TournamentEntry per listed tournament, one
// FixtureEntry per player of a fixture (and the fixed own-player row of both fixture
// screens). Each finds its widgets by key inside its row when attached.
#include <string>

#include "engine/Node.h"
#include "engine/Widgets.h"

class AppContext;

class TournamentEntry : public engine::Component {
 public:
  // Finds the row's widgets; the row must be built from "UI/TournamentEntry".
  void Attach();
  void SetTournamentData(const std::string& id, const std::string& tournamentName, int totalPlayers,
                         int playersRegistered, int fee, int winnerPrize, int runnerAmount,
                         const std::string& startDateTime, bool isRegistered, bool CanJoin, bool canSpectate);
  void SetDateTime(const std::string& dateTime);
  void SetRegisteredPlayersCount(int count);
  void ShowJoinButton();
  void OnClickRegisterButton();
  void OnClickJoinButton();
  void OnClickSpectateButton();

  engine::Handle<engine::Text> tournamentName, startDateTime, playerCount, winnerPrize, runnerUpPrize, registerBtnText;
  engine::Handle<engine::Button> registerButton, joinButton, spectateButton;
  int registerFee = 0;
  int totalPlayers = 0;
  std::string id;
  bool isRegistered = false;

 private:
  void ShowRegisteredState();
};

class FixtureEntry : public engine::Component {
 public:
  void Attach();
  void SetPlayerData(AppContext& app, const std::string& id, int position, const std::string& userName, int totalWins,
                     const std::string& profile, const std::string& avatar, const std::string& badge,
                     const std::string& playerStatus, const std::string& playerStatusImg);
  void UpdateBadge(const std::string& badgeName);

  engine::Handle<engine::Text> rank, userNameTxt, wins, playerStatusTxt;
  engine::Handle<engine::Image> userImage, playerStatusImg;
  engine::Handle<engine::Node> badgeData;
  std::string id;
};
