// The README's picture of an online match with the opponent's emoji on screen: two players
// against the stand-in, one of them the desktop program drawing off-screen (--screenshot),
// the other headless. With TARQUELL_DOCS_DIR set the picture is copied there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "StandIn.h"

namespace {
const char* kEmojis = "Shop/itemsContent/Emojis/Items/Content";

// Buys the shop's first emoji pack; returns the address of its picture.
std::string BuyFirstEmoji(DriveClient& c) {
  c.Tap("Home/shop");
  if (!c.WaitForScreen("Shop")) return {};
  const auto emojis = c.ChildrenOf(kEmojis);
  if (emojis.empty()) return {};
  const std::string item = std::string(kEmojis) + "/" + emojis[0];
  c.Tap(item + "/Buy");
  if (!c.WaitFor([&] { return !c.Popup().empty(); })) return {};
  c.Tap("UniversalPopup/secondaryButton");
  if (!c.WaitFor([&] { return !c.SecondaryPopup().empty(); })) return {};
  c.Tap("SecondaryUniversalPopup/primaryButton");
  c.WaitFor([&] { return !c.SourceOf(item + "/ItemImage").empty(); });
  const std::string picture = c.SourceOf(item + "/ItemImage");
  c.Tap("Shop/back");
  return c.WaitForScreen("Home") ? picture : std::string();
}

// Both advance (and, with `play`, move) until `done` holds or `realSeconds` pass.
bool Together(DriveClient& a, DriveClient& b, const std::function<bool()>& done, bool play, double realSeconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(realSeconds));
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    for (DriveClient* p : {&a, &b}) {
      if (play) p->PlayAMove();
      p->Pace();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Width and height from a PNG's header, or 0 0.
std::pair<int, int> PngSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}
}  // namespace

TEST(MatchEmojiPicture, TheOpponentsEmojiShowsInTheMatchAndIsDrawn) {
  StandIn server;
  ASSERT_TRUE(server.Running());
  const std::string dirA = FreshDir(), dirB = FreshDir();
  const std::string picture = dirA + "/match_emoji.png";
  {
    DriveClient b(server, dirB);
    ASSERT_TRUE(b.SignIn("jabari@tarquell.local"));
    const std::string emoji = BuyFirstEmoji(b);
    ASSERT_FALSE(emoji.empty());

    DriveClient a(server.Url(), dirA, {"--screenshot", picture, "--window", "540x960"}, {}, TARQUELL_BINARY);
    ASSERT_TRUE(a.SignIn("amani@tarquell.local"));
    b.QueueRandom();
    a.QueueRandom();
    ASSERT_TRUE(Together(a, b, [&] { return a.Scene() == "Game" && b.Scene() == "Game"; }, false));

    // Into the match: the bid settled, a trick with points taken, the player to move.
    ASSERT_TRUE(Together(
        a, b,
        [&] {
          auto hand = a.Ask({{"cmd", "hand"}});
          return hand.value("myTurn", false) && !hand.value("bidQuestion", true) && !hand.value("bidRound", true) &&
                 hand.value("myScore", 0) + hand.value("opponentScore", 0) > 0 && hand["table"].empty();
        },
        true, 120));

    ASSERT_TRUE(b.Get("GamePlay/emojiButton").value("interactable", false));
    b.Tap("GamePlay/emojiButton");
    const auto entries = b.ChildrenOf("GamePlay/emojisHolder");
    ASSERT_FALSE(entries.empty());
    b.Tap("GamePlay/emojisHolder/" + entries[0]);

    // Small steps: the emoji stays 3 s of the match's time, and the picture is taken within them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline &&
           !(a.Active("GamePlay/receivedEmojiParent") && a.SourceOf("GamePlay/receivedEmoji") == emoji)) {
      a.Advance(0.02);
      b.Advance(0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(a.Active("GamePlay/receivedEmojiParent"));
    EXPECT_EQ(a.SourceOf("GamePlay/receivedEmoji"), emoji);
    EXPECT_FALSE(a.Get("GamePlay/emojiButton").value("interactable", true)) << "no send while one is shown";
    // The opponent is shown by his own picture, not by the practice opponent's place.
    EXPECT_TRUE(a.Active("GamePlay/opponentImage"));
    EXPECT_EQ(a.Get("GamePlay/opponentImage").value("sprite", std::string()), "avatars/avatar4.png");
    EXPECT_FALSE(a.Active("GamePlay/aiImage"));
    EXPECT_EQ(a.Quit(), 0);
  }
  EXPECT_EQ(PngSize(picture), (std::pair<int, int>{540, 960}));
  if (const char* docs = std::getenv("TARQUELL_DOCS_DIR"); docs && *docs && !HasFailure()) {
    std::error_code ec;
    std::filesystem::copy_file(picture, std::string(docs) + "/match_emoji.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
}
