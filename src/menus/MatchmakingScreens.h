#pragma once
// The stake's choice before a match for coins, and the matchmaking screen with the two
// players and the queue's countdown.
#include <functional>
#include <string>

#include "engine/Tasks.h"
#include "menus/Screen.h"
#include "menus/UIGroupName.h"

namespace menus {

class SelectAmountScreen final : public Screen {
 public:
  explicit SelectAmountScreen(UIManager& ui) : Screen(ui, UIGroupName::SelectAmount) {}
  static constexpr int kStakes = 4;
  static constexpr int kStakeCoins[kStakes] = {50, 100, 200, 500};
  Bound<engine::Button> stakes[kStakes]{{*this, "coins_50"}, {*this, "coins_100"}, {*this, "coins_200"},
                                        {*this, "coins_500"}};
  Bound<engine::Button> next{*this, "next"}, back{*this, "back"};
  Bound<engine::Text> balance{*this, "balance"};
  void Wire() override;
  // No stake chosen; `onNext` runs on "next" once one is (for a random match or a friend).
  void Open(std::function<void()> onNext);

 private:
  // Highlights the stake at `index` (none when out of range).
  void Highlight(int index);
  std::function<void()> onNext_;
};

class MatchMakingScreen final : public Screen {
 public:
  explicit MatchMakingScreen(UIManager& ui) : Screen(ui, UIGroupName::MatchMaking) {}
  Bound<engine::Button> back{*this, "back"};
  Bound<engine::Text> heading{*this, "heading"}, message{*this, "messageTxt"}, timer{*this, "timerTxt"};
  Bound<engine::Text> myUsername{*this, "myUsername"}, opponentUsername{*this, "opponentUsername"};
  Bound<engine::Image> myImage{*this, "myImage"}, opponentImage{*this, "opponentImage"};
  void Wire() override;
  // The player's own side, and the opponent not known yet.
  void ShowSelf();
  void ShowOpponent(const std::string& userName, const std::string& profileImage, const std::string& avatarId,
                    const std::string& badge);
  // Counts down from `seconds` on the wall clock, 00:01 last: the server ends the wait.
  void StartTimer(float seconds);
  void StopTimer();

 private:
  engine::TaskHandle timer_;
};

}  // namespace menus
