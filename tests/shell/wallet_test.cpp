#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "state/Wallet.h"

// The balance screens show comes from one place: each report reaches every observer once,
// with the movement it made, and nothing that is no balance gets through.
TEST(Wallet, ReportsReachObserversWithTheirMovement) {
  Wallet w;
  std::vector<int> seen;
  auto sub = w.Observe([&](const Wallet& x) { seen.push_back(x.Balance()); });
  EXPECT_FALSE(w.Known());
  EXPECT_TRUE(seen.empty()) << "nothing is told before a balance is known";

  w.Report(1500, CoinReason::profile);
  ASSERT_TRUE(w.Known());
  EXPECT_FALSE(w.LastMovement()) << "the first balance is no movement";

  w.Report(1450, CoinReason::match);
  ASSERT_TRUE(w.LastMovement());
  EXPECT_EQ(w.LastMovement()->Delta(), -50);
  EXPECT_EQ(w.LastMovement()->reason, CoinReason::match);

  w.Report(1450, CoinReason::profile);  // the same balance again: no change to tell
  w.Report(-1, CoinReason::match);      // a field that did not arrive
  EXPECT_EQ(seen, (std::vector<int>{1500, 1450}));
  EXPECT_EQ(w.Balance(), 1450);

  // A screen that opens later sees the balance at once.
  int late = -1;
  auto second = w.Observe([&](const Wallet& x) { late = x.Balance(); });
  EXPECT_EQ(late, 1450);

  w.Clear();
  EXPECT_FALSE(w.Known());
  EXPECT_FALSE(w.LastMovement());
}

TEST(Wallet, SubscriptionsEndWhenTheyGoWhateverTheOrder) {
  Wallet w;
  int a = 0, b = 0, c = 0;
  Wallet::Subscription keep;
  {
    auto first = w.Observe([&](const Wallet&) { ++a; });
    keep = std::move(first);  // moved into a screen's member: still listening
  }
  // A listener that ends its own subscription and a later one while being told.
  Wallet::Subscription self, other;
  self = w.Observe([&](const Wallet&) {
    ++c;
    self.Reset();
    other.Reset();
  });
  other = w.Observe([&](const Wallet&) { ++b; });
  w.Report(10, CoinReason::profile);
  w.Report(20, CoinReason::purchase);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 1);

  // A wallet that goes first leaves its subscriptions harmless.
  auto gone = std::make_unique<Wallet>();
  auto orphan = gone->Observe([](const Wallet&) {});
  gone.reset();
  orphan.Reset();
}

TEST(Wallet, StakeIsNeverNegativeAndTellsObservers) {
  Wallet w;
  int told = 0;
  auto sub = w.Observe([&](const Wallet&) { ++told; });
  w.SetStake(50);
  EXPECT_EQ(w.Stake(), 50);
  w.SetStake(-5);
  EXPECT_EQ(w.Stake(), 0);
  EXPECT_EQ(told, 2);
}

// An hour of play for coins with short pauses is one session; the reminder comes once an
// hour with the time played and the result since the first stake.
TEST(Wallet, PlayReminderAfterEachHourOfContinuousPlay) {
  Wallet w;
  w.Report(1000, CoinReason::profile);
  double t = 0;
  auto match = [&](int stake, int result, double minutes) {
    w.Report(w.Balance() - stake, CoinReason::match);
    w.SetStake(stake);
    w.CoinsMatchStarted(t);
    t += minutes * 60;
    w.Report(w.Balance() + stake + result, CoinReason::match);
    w.CoinsMatchEnded(t);
    t += 5 * 60;  // a short pause between matches
  };
  for (int i = 0; i < 4; ++i) match(50, i % 2 ? 50 : -50, 10);  // 10 + 5 minutes each
  EXPECT_FALSE(w.ReminderDue()) << "55 minutes in play so far, pauses included";
  match(50, -50, 10);
  auto due = w.ReminderDue();
  ASSERT_TRUE(due);
  EXPECT_EQ(due->minutes, 70);
  EXPECT_EQ(due->net, -50);  // lost three, won two of 50
  EXPECT_FALSE(w.ReminderDue()) << "once an hour";

  // A long pause ends the session: the next hour counts from the next match.
  t += Wallet::kSessionGapSeconds + 1;
  match(100, 100, 50);
  EXPECT_FALSE(w.ReminderDue());
  match(100, 100, 10);
  due = w.ReminderDue();
  ASSERT_TRUE(due);
  EXPECT_EQ(due->net, 200);
}
