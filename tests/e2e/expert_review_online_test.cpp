// The review after an online match: each player's result offers the review of its own
// plays, searched from what that player knew at each move.
#include <gtest/gtest.h>

#include <string>

#include "StandIn.h"

TEST(ExpertReviewOnline, BothPlayersOfAnOnlineMatchGetTheirReview) {
  StandIn server({"TARQUELL_DEAL_DELAY_MS=800", "TARQUELL_BID_SETTLE_DELAY_MS=200", "TARQUELL_BID_REVEAL_DELAY_MS=1200",
                  "TARQUELL_TRICK_DECIDE_DELAY_MS=200", "TARQUELL_TRICK_NEXT_DELAY_MS=400", "TARQUELL_SCREEN_GAP_MS=800",
                  "TARQUELL_REJOIN_OFFER_DELAY_MS=600000"});
  ASSERT_TRUE(server.Running());
  DriveClient a(server, FreshDir());
  DriveClient b(server, FreshDir());
  ASSERT_TRUE(a.SignIn("amani@tarquell.local"));
  ASSERT_TRUE(b.SignIn("baraka@tarquell.local"));
  ASSERT_TRUE(MeetInARandomMatch(a, b));
  ASSERT_TRUE(PlayToResult({&a, &b})) << a.Stderr().substr(0, 2000);
  for (DriveClient* c : {&a, &b}) {
    ASSERT_TRUE(c->WaitFor([&] { return c->Active("GamePlay/review"); }, 15));
    ASSERT_TRUE(c->Tap("GamePlay/review"));
    EXPECT_TRUE(c->Active("GamePlay/reviewPanel"));
    const std::string title = c->Text("GamePlay/reviewText");
    EXPECT_EQ(title.rfind("Your costliest plays", 0), 0u) << title;
    // Either the costly plays, a line each, or the word that none cost points.
    const bool listed = c->Active("GamePlay/reviewLine0");
    EXPECT_NE(listed, title.size() > std::string("Your costliest plays").size()) << title;
    if (listed) {
      EXPECT_EQ(c->Text("GamePlay/reviewLine0").rfind("Trick ", 0), 0u);
    }
    ASSERT_TRUE(c->Tap("GamePlay/closeReview"));
    EXPECT_FALSE(c->Active("GamePlay/reviewPanel"));
  }
}
