// A finalist whose app stays in the background longer than a match may wait, against the
// stand-in with four headless players: the final goes to the other finalist, and back in
// front the player reads the tournament's outcome on Home, as the backend has it, instead
// of being left on the match or sent to a fixture that has nothing more to play.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Cup.h"
#include "StandIn.h"

namespace {
// Every popup a player has up, primary and secondary, as one text.
std::string Told(DriveClient& c) { return c.Popup() + " | " + c.SecondaryPopup(); }
}  // namespace

TEST(TournamentReturn, BackFromALongBackgroundInTheFinalHomeTellsTheTournamentsOutcome) {
  StandIn server(CupSettings());
  ASSERT_TRUE(server.Running());
  const auto& emails = kCupEmails;
  std::vector<std::unique_ptr<DriveClient>> players;
  ASSERT_NO_FATAL_FAILURE(SignInTheCupsPlayers(server, "tq_final", players));
  const std::string& row = kCupRow;
  ASSERT_NO_FATAL_FAILURE(RegisterAndStartTheCup(server, players));
  for (auto& p : players) p->Tap(row + "Join");

  // The semi-finals are played; the first player dealt a hand in a second match is in the
  // final, and goes to the background there for longer than a match waits.
  std::vector<int> matches(players.size(), 0);
  std::vector<bool> inMatch(players.size(), false), dealt(players.size(), false);
  int away = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      DriveClient& p = *players[i];
      if (static_cast<int>(i) != away) p.PlayAMove();
      p.Pace();
      const bool game = p.Scene() == "Game";
      if (game && !inMatch[i]) ++matches[i], dealt[i] = false;
      inMatch[i] = game;
      if (game && !dealt[i] && !p.Hand()["cards"].empty()) dealt[i] = true;
      if (away < 0 && game && dealt[i] && matches[i] == 2) {
        ASSERT_TRUE(p.Ok({{"cmd", "background"}, {"seconds", 90}}));
        away = static_cast<int>(i);
      }
    }
    if (away >= 0) {
      DriveClient& a = *players[away];
      if (a.Scene() == "UI_Scene" && !a.Loading() && (a.Visible("Home") || a.Visible("TournamentFixture"))) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(away, 0) << "a final was played";
  DriveClient& a = *players[away];
  // A moment for every answer to arrive: the outcome must then be up on Home.
  a.WaitFor([&] { return Told(a).find("Morning Cup") != std::string::npos; }, 15);
  EXPECT_EQ(a.Scene(), "UI_Scene");
  EXPECT_TRUE(a.Visible("Home"));
  EXPECT_FALSE(a.Visible("TournamentFixture")) << "the tournament has nothing more for the player";
  EXPECT_NE(Told(a).find("You finished second in Morning Cup"), std::string::npos) << Told(a);
  EXPECT_EQ(Told(a).find("won this game"), std::string::npos) << Told(a);

  // The other finalist won it, as the backend says. The finalist is not told apart by the
  // matches counted above: on a loaded machine a round of polls can miss the menu between a
  // semi-final and the final, so every other player is watched until one is told it won.
  std::string others;
  const bool winnerTold = a.WaitFor(
      [&] {
        others.clear();
        for (std::size_t i = 0; i < players.size(); ++i) {
          if (static_cast<int>(i) == away) continue;
          DriveClient& w = *players[i];
          w.PlayAMove();
          w.Pace();
          const std::string told = Told(w);
          if (told.find("Congratulations! You won Morning Cup") != std::string::npos) return true;
          others += std::string(emails[i]) + ": " + told + "\n";
        }
        return false;
      },
      60);
  EXPECT_TRUE(winnerTold) << "the final's other player is told it won; the others were told:\n" << others;
}
