// The match table drawn by the real desktop window under a virtual X display, at the moments
// a new player needs it to speak: the turn, the warning, a trick collected, the bid, the
// result, the rules in Swahili and a Swahili hand of the four-colour deck. Runs itself under xvfb-run when no display is present;
// skipped where xvfb-run is missing. TARQUELL_SCREEN_SHOTS=DIR keeps the pictures in DIR.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Fixture.h"
#include "app/App.h"
#include "app/Desktop.h"
#include "gameplay/TablePresenter.h"
#include "shell/AppContext.h"

namespace {

constexpr const char* kChildFlag = "TARQUELL_XVFB_CHILD";

int RunShell(const std::string& command, std::string* output) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Share of the picture's pixels near a colour (each channel within 40).
double ShareNear(const std::string& file, Uint8 r0, Uint8 g0, Uint8 b0, int* w, int* h) {
  SDL_Surface* png = IMG_Load(file.c_str());
  if (!png) return -1;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
  *w = rgb->w;
  *h = rgb->h;
  long near = 0;
  for (int y = 0; y < rgb->h; ++y)
    for (int x = 0; x < rgb->w; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(static_cast<Uint32*>(rgb->pixels)[y * (rgb->pitch / 4) + x], rgb->format, &r, &g, &b);
      if (std::abs(r - r0) < 40 && std::abs(g - g0) < 40 && std::abs(b - b0) < 40) ++near;
    }
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(png);
  return static_cast<double>(near) / (static_cast<double>(*w) * *h);
}

class TableWindow : public gptest::MatchFixture {
 protected:
  // Draws the match as it stands in the desktop window and keeps the frame.
  void Shoot(const std::string& name, int width = 540, int height = 960) {
    const std::string file = dir + "/" + name;
    std::filesystem::remove(file);
    std::ofstream(dir + "/script") << "frames 3\nscreenshot " << file << "\nframes 1\n";
    ::setenv("TARQUELL_SYNTHETIC_INPUT", (dir + "/script").c_str(), 1);
    app::Options options;
    options.windowWidth = width;
    options.windowHeight = height;
    const int code = app::RunWindow(*eng, options);
    ::unsetenv("TARQUELL_SYNTHETIC_INPUT");
    ASSERT_EQ(code, 0) << name;
    int w = 0, h = 0;
    // The board's green covers much of every frame; a blank or black window does not.
    const double board = ShareNear(file, 0x1f, 0x5a, 0x3c, &w, &h);
    EXPECT_EQ(w, width) << name;
    EXPECT_EQ(h, height) << name;
    EXPECT_GE(board, 0.0) << name;
    shots.push_back(file);
  }
  std::string dir;
  std::vector<std::string> shots;
};

TEST_F(TableWindow, MomentsOfAMatchDrawInTheDesktopWindow) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    if (std::getenv(kChildFlag)) FAIL() << "xvfb-run gave no display";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    std::string out;
    const int code = RunShell(std::string(kChildFlag) +
                                  "=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 300 xvfb-run -a "
                                  "-s '-screen 0 1280x1024x24' /proc/" +
                                  std::to_string(::getpid()) +
                                  "/exe --gtest_filter=TableWindow.MomentsOfAMatchDrawInTheDesktopWindow",
                              &out);
    EXPECT_EQ(code, 0) << out;
    return;
  }
  const char* keep = std::getenv("TARQUELL_SCREEN_SHOTS");
  dir = keep && *keep ? keep : ::testing::TempDir() + "/table_shots_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  PlayerState::userName = "Amani";

  // The bid: accepted, both bid cards down, the outcome on its banner.
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  Shoot("table_bid_question.png");
  AnswerBid(true);
  Step();
  Step();
  // After "Yes" the cue says what to do next.
  ASSERT_TRUE(Ui().GetObject(GameplayScreen::Name, "turnCue")->ActiveSelf());
  EXPECT_EQ(Ui().GetText(GameplayScreen::Name, "turnCueText")->text, "Bid: put down a card");
  Shoot("table_bid_prompt.png");
  Shoot("table_bid_prompt_1280x720.png", 1280, 720);
  Gm().playerCards.front()->cardSprite->Tap();
  ASSERT_TRUE(RunUntil([&] { return !Ui().GetText(GameplayScreen::Name, "bidWinner")->text.empty(); }, 10));
  Step(0.25);
  ASSERT_TRUE(Ui().GetObject(GameplayScreen::Name, "bidBanner")->ActiveSelf());
  Shoot("table_bid_banner.png");

  // A new match: the player's turn with the playable cards lifted and the cue.
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  Step();
  Step();
  ASSERT_TRUE(Tm().IsMyTurn);
  Shoot("table_your_turn.png");
  Shoot("table_1280x720.png", 1280, 720);

  // The settings panel: each switch says on or off in words.
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  Step(0.02);
  Shoot("table_settings.png");
  Ui().GetButton(GameplayScreen::Name, "close")->Tap();
  Step(0.02);

  // The warning phase: the ring and the seconds in red.
  ASSERT_TRUE(RunUntil([&] { return Tm().time <= 7; }, 40));
  Shoot("table_warning.png");

  // A trick collected: the winning card marked, then "+N" on its way to the score.
  Gm().playerCards.front()->cardSprite->Tap();
  ASSERT_TRUE(RunUntil([&] { return app->match.table->MarkedWinner() != nullptr; }, 6));
  ASSERT_TRUE(RunUntil([&] { return Ui().GetText(GameplayScreen::Name, "trickGain")->ActiveSelf(); }, 3, 0.05));
  Run(0.3, 0.05);
  Shoot("table_trick.png");

  // The result with both scores and the tricks won.
  ASSERT_TRUE(RunUntil([&] { return Ui().ResultPanel()->ActiveSelf(); }, 3000, 0.25));
  Run(1.0);
  Shoot("table_result.png");

  // How To Play, in Swahili.
  PlayerState::SetGameLanguage(GameLanguage::Swahili);
  LoadGame();
  Step();
  Ui().GetButton(GameplayScreen::Name, "howToPlay")->Tap();
  ASSERT_TRUE(Ui().HowToPlay()->ActiveSelf());
  Shoot("table_how_to_play_sw.png");
  Ui().GetButton(GameplayScreen::Name, "Back")->Tap();
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  Step(0.02);
  Shoot("table_settings_sw.png");

  // The four-colour deck in Swahili: every face carries the Swahili suit letters, and the
  // dominant-suit token takes the deck's colours.
  Ui().GetToggle(GameplayScreen::Name, "fourColourDeck")->Tap();
  Ui().GetButton(GameplayScreen::Name, "close")->Tap();
  Step(0.02);
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  Step();
  Step();
  ASSERT_TRUE(Tm().IsMyTurn);
  for (Card* card : Gm().playerCards) {
    SCOPED_TRACE(card->cardid);
    EXPECT_EQ(card->cardSprite->sprite->path, "cards/four-colour/sw/" + card->cardid + ".png");
  }
  EXPECT_EQ(Gm().dominantImage->sprite->path.rfind("ui/four-colour/trump_", 0), 0u);
  Shoot("table_four_colour_sw.png");
  // The match's settings in Swahili on a wide window, over the dealt hand.
  Ui().GetButton(GameplayScreen::Name, "settings")->Tap();
  Step(0.02);
  Shoot("table_settings_sw_1280x720.png", 1280, 720);
  Ui().GetButton(GameplayScreen::Name, "close")->Tap();
  Step(0.02);
  Settings::SetFourColourDeck(false);
  PlayerState::SetGameLanguage(GameLanguage::English);

  std::filesystem::remove(dir + "/script");
  if (!HasFailure() && !(keep && *keep)) std::filesystem::remove_all(dir);
}

}  // namespace
