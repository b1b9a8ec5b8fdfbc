// Menu screens drawn by the real desktop window under a virtual X display, read back from the
// window's own frame. Runs itself under xvfb-run when no display is present; skipped where
// xvfb-run is missing. TARQUELL_SCREEN_SHOTS=DIR keeps the pictures in DIR.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScreenData.h"
#include "app/App.h"
#include "app/Desktop.h"
#include "engine/Widgets.h"

using screendata::MenuScene;

namespace {

// Runs the command through the shell with stderr folded into stdout and appends what it prints to
// output. Returns the exit code, or -1 when the pipe cannot be opened or the command did not exit
// normally, for example when a signal ended it.
int RunShell(const std::string& command, std::string* output) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  // The loop above has read to end of file, so the command is not left blocked on a full pipe
  // while pclose waits for it.
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Set in the environment of the run started under xvfb-run. If that run still finds no display it
// fails, instead of starting xvfb-run again without end.
constexpr const char* kChildFlag = "TARQUELL_XVFB_CHILD";

engine::Node* Keyed(engine::Node& root, const char* key) { return root.FindByKey(key); }

// A missing key, or a node that is not a Text, leaves the screen as it is.
void SetText(engine::Node& root, const char* key, const std::string& text) {
  if (auto* t = dynamic_cast<engine::Text*>(Keyed(root, key))) t->text = text;
}

// Shares of the frame's pixels that are the bare canvas colour, and that are the title
// band's purple (red and blue well above green).
struct FrameLook {
  double bare = 0, purple = 0;
};
// Writes w and h only when the picture loads. Otherwise the caller's zeros remain and its size
// checks fail.
FrameLook Look(const std::string& file, int* w, int* h) {
  FrameLook look;
  SDL_Surface* png = IMG_Load(file.c_str());
  if (!png) return look;
  // Converted to 32 bits per pixel, so that the Uint32 indexing below holds whatever format the
  // PNG was stored in.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
  *w = rgb->w;
  *h = rgb->h;
  long bare = 0, purple = 0;
  for (int y = 0; y < rgb->h; ++y)
    for (int x = 0; x < rgb->w; ++x) {
      Uint8 r, g, b;
      // The pitch counts bytes and may include padding, so a row advances by pitch / 4 pixels and
      // not by the width.
      SDL_GetRGB(static_cast<Uint32*>(rgb->pixels)[y * (rgb->pitch / 4) + x], rgb->format, &r, &g, &b);
      if (r == 0x17 && g == 0x36 && b == 0x2a) ++bare;
      if (y < rgb->h / 10 && r > g + 40 && b > g + 40) ++purple;
    }
  look.bare = static_cast<double>(bare) / (rgb->w * rgb->h);
  // Purple is a share of the top tenth alone: in a 540x960 frame that is 96 rows, or 51840 pixels,
  // while bare is a share of all 518400.
  look.purple = static_cast<double>(purple) / (rgb->w * rgb->h / 10);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(png);
  return look;
}

}  // namespace

TEST_F(MenuScene, ScreensDrawInTheDesktopWindow) {
  // An empty DISPLAY counts as no display.
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    if (std::getenv(kChildFlag)) FAIL() << "xvfb-run gave no display";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    std::string out;
    // The child is this same binary, limited to this one test. The path holds this process's own
    // id because /proc/self would name whichever process opened it; this process stays alive while
    // it waits, so the link keeps resolving.
    int code = RunShell(std::string(kChildFlag) +
                            "=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 300 xvfb-run -a "
                            "-s '-screen 0 1280x1024x24' /proc/" +
                            std::to_string(::getpid()) + "/exe --gtest_filter=MenuScene.ScreensDrawInTheDesktopWindow",
                        &out);
    // The child's output appears only on failure. A run stopped by the time limit gives 124.
    EXPECT_EQ(code, 0) << out;
    return;
  }
  const char* keep = std::getenv("TARQUELL_SCREEN_SHOTS");
  std::string dir = keep && *keep ? keep : ::testing::TempDir() + "/menu_shots_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);

  PlayerState::SetGameLanguage(GameLanguage::Swahili);
  engine::Node* canvas = BuildAll();
  auto screen = [&](const char* name) {
    // An ASSERT cannot be used in a lambda that returns a value, so a missing screen is recorded
    // here and each caller stops on null itself.
    engine::Node* root = screendata::ScreenRoot(*canvas, name);
    EXPECT_NE(root, nullptr) << name;
    return root;
  };

  // The leaderboard with a few rows, placed as its list will place them.
  engine::Node* board = screen("LeaderBoard&Friends");
  ASSERT_NE(board, nullptr);
  engine::Node* content = Keyed(*board, "leaderBoardContent");
  ASSERT_NE(content, nullptr);
  const char* names[] = {"Amani", "Zawadi", "Baraka", "Neema", "Juma", "Imani"};
  const char* badges[] = {"gold", "gold", "silver", "silver", "bronze", "bronze"};
  for (int i = 0; i < 6; ++i) {
    engine::Node* row = engine::Templates::Instantiate("UI/LeaderBoardEntry", *content);
    ASSERT_NE(row, nullptr);
    // Rows go down in steps of 180: the first at -95, the third at -455.
    row->localPosition = {0, -95.0f - 180.0f * static_cast<float>(i)};
    SetText(*row, "position", std::to_string(i + 1) + ".");
    SetText(*row, "userName", names[i]);
    SetText(*row, "numberOfWins", std::to_string(42 - 5 * i) + " Ushindi");
    if (auto* b = Keyed(*row, "badgeData"))
      if (auto* shown = b->Find(badges[i])) shown->SetActive(true);
    if (auto* avatar = dynamic_cast<engine::Image*>(Keyed(*row, "userImage")))
      avatar->sprite = engine::AssetSprite("avatars/avatar" + std::to_string(i + 1) + ".png");
    // The third row stands for the player, so it shows its own marker and hides the friend and
    // block buttons.
    if (i == 2) {
      Keyed(*row, "myUser")->SetActive(true);
      Keyed(*row, "addAsFriend")->SetActive(false);
      Keyed(*row, "blockBtn")->SetActive(false);
    }
  }
  if (auto* all = dynamic_cast<engine::Button*>(Keyed(*board, "all"))) {
    all->sprite = engine::AssetSprite("ui/selectedButton.png");
    all->interactable = false;
  }
  Keyed(*board, "friends")->SetActive(false);

  // The matchmaking screen with both players found.
  engine::Node* match = screen("MatchMaking");
  ASSERT_NE(match, nullptr);
  SetText(*match, "heading", library->GetLocalizedValue(GameLanguage::Swahili, "randomMatch").value_or(""));
  SetText(*match, "messageTxt", library->GetLocalizedValue(GameLanguage::Swahili, "playerFound").value_or(""));
  SetText(*match, "myUsername", "Baraka");
  SetText(*match, "opponentUsername", "Zawadi");
  SetText(*match, "timerTxt", "00:27");
  Keyed(*match, "myBadges")->Find("silver")->SetActive(true);
  Keyed(*match, "opponentBadges")->Find("gold")->SetActive(true);
  dynamic_cast<engine::Image*>(Keyed(*match, "myImage"))->sprite = engine::AssetSprite("avatars/avatar3.png");
  dynamic_cast<engine::Image*>(Keyed(*match, "opponentImage"))->sprite = engine::AssetSprite("avatars/avatar2.png");

  // The settings overlay, opened over the stake screen.
  engine::Node* stakes = screen("SelectAmount");
  ASSERT_NE(stakes, nullptr);
  engine::Node* overlay = engine::Templates::Instantiate("UI/SettingsOverlay", *canvas);
  ASSERT_NE(overlay, nullptr);
  // In Swahili the Swahili button is the highlighted one.
  overlay->FindByName("EnglishHighlight")->SetActive(false);
  overlay->FindByName("SwahiliHighlight")->SetActive(true);

  struct Shot {
    const char* file;
    std::vector<engine::Node*> shown;
  } shots[] = {
      {"menu_leaderboard.png", {board}},
      {"menu_matchmaking.png", {match}},
      {"menu_settings.png", {stakes, overlay}},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.file);
    // Switched off first, so that nodes shown for the previous picture do not appear in this one.
    for (auto& root : canvas->Children()) root->SetActive(false);
    for (engine::Node* n : shot.shown) n->SetActive(true);
    std::string file = dir + "/" + shot.file;
    // A kept directory may hold a picture from an earlier run, which would pass the checks even if
    // this run wrote none.
    std::filesystem::remove(file);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the window runs.
    std::ofstream(dir + "/script") << "frames 3\nscreenshot " << file << "\nframes 1\n";
    ::setenv("TARQUELL_SYNTHETIC_INPUT", (dir + "/script").c_str(), 1);
    app::Options options;
    int code = app::RunWindow(*eng, options);
    ::unsetenv("TARQUELL_SYNTHETIC_INPUT");
    ASSERT_EQ(code, 0);
    int w = 0, h = 0;
    FrameLook look = Look(file, &w, &h);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // Two percent of a 540x960 frame is 10368 pixels.
    EXPECT_LT(look.bare, 0.02) << "the screen covers the canvas";
    // The settings picture shows two nodes and is not checked for the band.
    if (shot.shown.size() == 1) {
      EXPECT_GT(look.purple, 0.3) << "the title band is drawn";
    }
  }
  std::filesystem::remove(dir + "/script");
  // Pictures stay after a failure, and a directory named by the caller is not removed.
  if (!HasFailure() && !(keep && *keep)) std::filesystem::remove_all(dir);
}
