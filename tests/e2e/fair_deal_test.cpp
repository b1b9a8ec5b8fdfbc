// The deal's check as two players meet it: a whole match on the stand-in, each client
// sending its own seed on the pairing and checking the reveal at the end by itself; and
// the same against a stand-in that deals another deck than the seeds give.
#include <gtest/gtest.h>

#include <string>

#include "StandIn.h"

namespace {

// Two seeded players play one random match to its result; returns each one's mark.
std::pair<std::string, std::string> PlayAndRead(StandIn& server) {
  DriveClient a(server, FreshDir());
  DriveClient b(server, FreshDir());
  EXPECT_TRUE(a.SignIn("amani@tarquell.local"));
  EXPECT_TRUE(b.SignIn("baraka@tarquell.local"));
  EXPECT_TRUE(a.QueueRandom());
  EXPECT_TRUE(a.WaitForScreen("MatchMaking"));
  EXPECT_TRUE(b.QueueRandom());
  // Both run side by side, as two phones would: a client that only ran later would send
  // its seed after the deal, and rightly be told its seed was not used.
  EXPECT_TRUE(a.WaitFor([&] {
    b.Advance(0.25);
    return a.Scene() == "Game" && b.Scene() == "Game";
  }, 30));
  EXPECT_TRUE(PlayToResult({&a, &b})) << a.Stderr().substr(0, 2000);
  std::string ma, mb;
  for (auto [c, mark] : {std::pair{&a, &ma}, std::pair{&b, &mb}}) {
    c->WaitFor([&] { return !c->Text("GamePlay/dealMark").empty(); }, 15);
    *mark = c->Text("GamePlay/dealMark");
  }
  return {ma, mb};
}

}  // namespace

TEST(FairDeal, BothPlayersOfAnHonestMatchSeeTheDealVerified) {
  StandIn server(QuickMatch());
  ASSERT_TRUE(server.Running());
  const auto [ma, mb] = PlayAndRead(server);
  EXPECT_EQ(ma, "Deal verified");
  EXPECT_EQ(mb, "Deal verified");
}

TEST(FairDeal, AServerDealingAnotherDeckIsCaughtByBothPlayers) {
  StandIn server(QuickMatch({"TARQUELL_DEAL_TEST_OTHER_DECK=1"}));
  ASSERT_TRUE(server.Running());
  const auto [ma, mb] = PlayAndRead(server);
  // Each player's own first hand already disagrees with the seeds' shuffle.
  const std::string expected = "Deal could not be verified: a card you saw does not follow the shuffle of the seeds.";
  EXPECT_EQ(ma, expected);
  EXPECT_EQ(mb, expected);
}
