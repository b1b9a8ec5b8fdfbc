// The README's pictures of the History screen and of a replay in the middle of a match:
// a practice match played headless to its result, then the desktop program drawing the
// same data folder (--screenshot) on History and on the replay opened at a trick. With
// TARQUELL_DOCS_DIR set the pictures are copied there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "StandIn.h"

namespace {
// Width and height from a PNG's header, or 0 0.
std::pair<int, int> PngSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

void CopyToDocs(const std::string& from, const char* name) {
  const char* docs = std::getenv("TARQUELL_DOCS_DIR");
  if (!docs || !*docs) return;
  std::error_code ec;
  std::filesystem::copy_file(from, std::string(docs) + "/" + name, std::filesystem::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << ec.message();
}
}  // namespace

TEST(HistoryPicture, TheHistoryAndAReplayMidMatchAreDrawn) {
  StandIn server;
  ASSERT_TRUE(server.Running());
  const std::string dir = FreshDir();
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

  const std::string history = dir + "/history.png", replay = dir + "/replay.png";
  {
    DriveClient c(server, dir, {"--screenshot", history, "--window", "540x960"}, {}, TARQUELL_BINARY);
    ASSERT_TRUE(c.WaitFor([&] { return c.Visible("Home") && !c.Loading(); }, 20));
    c.ClosePopup();
    ASSERT_TRUE(c.Tap("Home/history"));
    ASSERT_TRUE(c.WaitForScreen("History"));
    EXPECT_EQ(c.Ask({{"cmd", "historyOpen"}})["shown"].size(), 2u);
    c.Advance(0.5);
    EXPECT_EQ(c.Quit(), 0);
  }
  {
    DriveClient c(server, dir, {"--screenshot", replay, "--window", "540x960"}, {}, TARQUELL_BINARY);
    ASSERT_TRUE(c.WaitFor([&] { return c.Visible("Home") && !c.Loading(); }, 20));
    c.ClosePopup();
    ASSERT_TRUE(c.Tap("Home/history"));
    ASSERT_TRUE(c.WaitForScreen("History"));
    ASSERT_TRUE(c.Ok({{"cmd", "historyPick"}, {"index", 0}}));
    ASSERT_TRUE(c.WaitFor([&] { return c.Ask({{"cmd", "replay"}}).value("ok", false); }, 20, 0.25));
    // Trick 8 with its first card on the table and the answer on its way.
    ASSERT_TRUE(c.Ok({{"cmd", "replayControl"}, {"action", "trick"}, {"trick", 8}}));
    ASSERT_TRUE(c.Ok({{"cmd", "replayControl"}, {"action", "step"}}));
    c.Advance(1.5);
    const auto state = c.Ask({{"cmd", "replay"}});
    EXPECT_EQ(state.value("trick", 0), 8) << state.dump();
    EXPECT_EQ(c.Quit(), 0);
  }
  EXPECT_EQ(PngSize(history), (std::pair<int, int>{540, 960}));
  EXPECT_EQ(PngSize(replay), (std::pair<int, int>{540, 960}));
  if (!HasFailure()) {
    CopyToDocs(history, "history.png");
    CopyToDocs(replay, "replay.png");
  }
}
