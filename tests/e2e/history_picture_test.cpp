// The README's pictures of the History screen and of a replay in the middle of a match, in
// the real window: two practice matches played headless to their results, then the
// desktop program on the same data folder under a virtual X display, played with clicks
// as a player would: History from Home, the newest row, seven tricks on with the bar's
// "next trick", and one step, which puts trick 8's first card on the table. With
// TARQUELL_DOCS_DIR set the pictures are copied there.
#include <gtest/gtest.h>

#include <string>

#include "StandIn.h"
#include "support/WindowRun.h"

TEST(HistoryPicture, TheHistoryAndAReplayMidMatchInAWindow) {
  using windowrun::At;
  if (!windowrun::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  StandIn server;
  ASSERT_TRUE(server.Running());
  const std::string dir = FreshDir(), shots = FreshDir("tq_history_shots");
  for (int match = 0; match < 2; ++match) {
    DriveClient c(server, dir);
    if (match == 0)
      ASSERT_TRUE(c.SignIn("amani@tarquell.local"));
    else
      ASSERT_TRUE(c.WaitFor([&] { return c.Visible("Home") && !c.Loading(); }, 20));
    c.ClosePopup();
    c.Tap("Home/practiceMode");
    ASSERT_TRUE(c.WaitFor([&] { return c.Scene() == "Game"; }));
    ASSERT_TRUE(PlayToResult({&c})) << c.Stderr().substr(0, 2000);
    ASSERT_TRUE(c.LeaveToHome());
    EXPECT_EQ(c.Quit(), 0);
  }

  // Canvas points of the screens' data: Home's History button, the upper left of the
  // first row (away from its Review button), the bar's "next trick" and "step".
  std::string s = "frames 30\nwait 4\nscreenshot " + shots + "/home.png\n";
  s += "click " + At({230, -470}) + "\nwait 1\nscreenshot " + shots + "/history.png\n";
  s += "click " + At({-200, 640}) + "\nwait 2\n";
  for (int i = 0; i < 7; ++i) s += "click " + At({264, -895}) + "\nwait 0.3\n";
  s += "click " + At({88, -895}) + "\nwait 1.5\nscreenshot " + shots + "/replay.png\nquit\n";
  ASSERT_EQ(windowrun::RunWindow(server.Url(), dir, shots, s), 0) << shots;

  const auto home = windowrun::Load(shots + "/home.png"), history = windowrun::Load(shots + "/history.png"),
             replay = windowrun::Load(shots + "/replay.png");
  ASSERT_EQ(history.w, 540);
  ASSERT_EQ(history.h, 960);
  ASSERT_EQ(replay.w, 540);
  // Each click reached the program: History over Home, the replay's table over History.
  EXPECT_GT(windowrun::Difference(home, history), 0.2);
  EXPECT_GT(windowrun::Difference(history, replay), 0.2);
  if (!HasFailure()) {
    EXPECT_TRUE(windowrun::CopyToDocs(shots + "/history.png", "history.png"));
    EXPECT_TRUE(windowrun::CopyToDocs(shots + "/replay.png", "replay.png"));
  }
}
