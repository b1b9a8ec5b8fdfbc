// The match shows the backend's pictures: a bought deck's back, a bought board theme and
// the player's profile picture arrive from a file server on loopback through the shell's
// picture cache.
#include <chrono>
#include <filesystem>
#include <thread>

#include "Fixture.h"
#include "engine/Assets.h"
#include "engine/http/ImageCodec.h"
#include "support/RecordingServer.h"

namespace gptest {
namespace {

std::string PngOf(int width, int height) {
  engine::Picture p;
  p.width = width;
  p.height = height;
  p.rgba.assign(static_cast<std::size_t>(width * height * 4), 0x80);
  const auto bytes = engine::EncodePng(p);
  return std::string(bytes.begin(), bytes.end());
}

class MatchPictures : public MatchFixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tq-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dataDir = pattern;
    engine::DataFolder::Set(dataDir);
    MatchFixture::SetUp();
    server.SetResponder([](const tests::RecordedRequest& r) -> std::optional<tests::ScriptedReply> {
      tests::ScriptedReply reply;
      reply.contentType = "image/png";
      if (r.path == "/decks/red.png") reply.body = PngOf(3, 5);
      else if (r.path == "/themes/sea.png") reply.body = PngOf(6, 4);
      else if (r.path == "/uploads/me.png") reply.body = PngOf(7, 3);
      else reply.status = 404;
      return reply;
    });
    Library()->_fetchedRestAPIURL = server.BaseUrl();
    Shop::SetCurrentDeck("decks/red.png");
    Shop::SetCurrentTheme("themes/sea.png");
    PlayerState::profilePicture = "uploads/me.png";
  }
  void TearDown() override {
    Shop::SetCurrentDeck("default");
    Shop::SetCurrentTheme("default");
    PlayerState::profilePicture.clear();
    Library()->_fetchedRestAPIURL.clear();
    MatchFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
  static int WidthOf(engine::Image* image) { return image && image->sprite ? image->sprite->width : 0; }

  tests::RecordingServer server;
  std::string dataDir;
};

TEST_F(MatchPictures, BoughtDeckThemeAndProfilePictureComeFromTheBackend) {
  LoadGame();
  auto* deck = Gm().deckImage.Get();
  auto* board = Ui().GetImage(GameplayScreen::Name, "board");
  auto* mine = Ui().GetImage(GameplayScreen::Name, "userImage");
  ASSERT_TRUE(deck && board && mine);
  // The network answers in real time; the frames only deliver what has arrived.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((WidthOf(deck) != 3 || WidthOf(board) != 6 || WidthOf(mine) != 7) && std::chrono::steady_clock::now() < limit) {
    Step(1.0 / 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(WidthOf(deck), 3);
  EXPECT_EQ(WidthOf(board), 6);
  EXPECT_EQ(WidthOf(mine), 7);
  std::set<std::string> paths;
  for (const auto& r : server.Requests()) paths.insert(r.path);
  EXPECT_EQ(paths, (std::set<std::string>{"/decks/red.png", "/themes/sea.png", "/uploads/me.png"}));
  EXPECT_EQ(deck->sprite->source, server.BaseUrl() + "decks/red.png");
  // The deal began before the picture arrived: the cards already showing their backs take
  // the bought one too, and so do cards turned face down from now on.
  Step(1.0 / 64);
  int backs = 0;
  for (Card* card : Gm().deck) {
    if (!card->showsBack) continue;
    ++backs;
    EXPECT_EQ(card->cardSprite->sprite.get(), deck->sprite.get()) << card->cardid;
  }
  EXPECT_GT(backs, 0);
  Card* card = Gm().deck.front();
  card->ChangeSprite(true);
  EXPECT_EQ(card->cardSprite->sprite, deck->sprite);
}

}  // namespace
}  // namespace gptest
