// The desktop window under a virtual X display: scripted SDL events travel the whole path
// (SDL queue -> hit test -> tap), and the real program opens, draws and closes. Runs
// itself under xvfb-run when no display is present; skipped where xvfb-run is missing.
#include <array>
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/Desktop.h"
#include "app/Drive.h"
#include "engine/Engine.h"
#include "shell/AppContext.h"
#include <nlohmann/json.hpp>
#include "app/RendererLayout.h"

namespace {

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Runs a shell command, collecting its output; returns its exit status (-1 if it died).
int RunShell(const std::string& command, std::string* output) {
  std::string full = command + " 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (output) output->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TempDir(const char* what) {
  std::string d = ::testing::TempDir() + "/" + what + "_" + std::to_string(::getpid());
  std::filesystem::create_directories(d);
  return d;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Window pixel of a canvas point in the default 540x960 window.
std::string At(engine::Vec2 canvas) {
  app::CanvasView v = app::CanvasView::Fit(540, 960);
  return std::to_string(static_cast<int>(v.ScreenX(canvas.x))) + " " +
         std::to_string(static_cast<int>(v.ScreenY(canvas.y)));
}

constexpr const char* kChildFlag = "TARQUELL_XVFB_CHILD";
// The window system's libraries keep allocations to the end of the process by design;
// leak checking stays on in every test that needs no window.
constexpr const char* kWindowEnv = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0";

// Under a display: runs the body. Without one: runs this same test under xvfb-run.
#define RUN_UNDER_DISPLAY(suite, name)                                                            \
  do {                                                                                            \
    if (!HaveDisplay()) {                                                                         \
      if (std::getenv(kChildFlag)) FAIL() << "xvfb-run gave no display";                          \
      if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";                            \
      std::string out;                                                                            \
      int code = RunShell(std::string(kChildFlag) + "=1 " + kWindowEnv + " timeout 300 xvfb-run -a " \
                     "-s '-screen 0 1280x1024x24' /proc/" + std::to_string(::getpid()) +          \
                     "/exe --gtest_filter=" #suite "." #name,                                     \
                     &out);                                                                       \
      EXPECT_EQ(code, 0) << out;                                                                  \
      return;                                                                                     \
    }                                                                                             \
  } while (0)

}  // namespace

TEST(InputScriptTest, ParsesCommandsAndNamesTheBadLine) {
  std::string error;
  auto ok = app::ParseInputScript("# a comment\nclick 10 20\n\n  wait 0.5\nwheel 5 5 -2\ntype hello world\nquit\r\n",
                                  &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(ok.size(), 5u);
  EXPECT_EQ(ok[0].verb, "click");
  EXPECT_EQ(ok[0].numbers, (std::vector<double>{10, 20}));
  EXPECT_EQ(ok[2].numbers[2], -2);
  EXPECT_EQ(ok[3].text, "hello world");

  struct Case {
    const char* script;
    const char* error;
  } bad[] = {
      {"click 1\n", "line 1: click needs 2 numbers"},
      {"wait 1\nfly 2 3\n", "line 2: unknown command \"fly\""},
      {"click -5 3\n", "line 1: click needs 2 numbers"},
      {"frames 3 4\n", "line 1: unexpected \"4\""},
      {"key Tab\n", "line 1: key must be Escape, Backspace or Return"},
      {"screenshot\n", "line 1: screenshot needs an argument"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.script);
    std::string e;
    EXPECT_TRUE(app::ParseInputScript(c.script, &e).empty());
    EXPECT_EQ(e, c.error);
  }
}

TEST(DesktopWindowTest, ScriptedEventsReachTheWidgetsOfARealWindow) {
  RUN_UNDER_DISPLAY(DesktopWindowTest, ScriptedEventsReachTheWidgetsOfARealWindow);
  CanvasScene s;
  engine::Node* screen = Place<engine::Node>(*s.canvas, "Home", {0, 0}, {1080, 1920});
  screen->screen = "Home";
  auto* play = Place<engine::Button>(*screen, "play", {0, 500}, {500, 160});
  auto* back = Place<engine::Button>(*screen, "back", {-440, 860}, {120, 120});
  back->key = "back";
  auto* name = Place<engine::InputField>(*screen, "name", {0, 200}, {700, 120});
  auto* list = Place<engine::ScrollView>(*screen, "list", {0, -400}, {800, 600});
  for (int i = 0; i < 12; ++i) Place<engine::Button>(*list->Content(), "row", {0, -50.0f - 100 * i}, {800, 90});
  int plays = 0, backs = 0;
  play->onClick.Add([&] { ++plays; });
  back->onClick.Add([&] { ++backs; });

  std::string dir = TempDir("xvfb_window");
  std::string shot = dir + "/frame.png";
  std::ofstream(dir + "/script") << "frames 3\n"
                                 << "click " << At({0, 500}) << "\n"
                                 << "click " << At({0, 200}) << "\n"
                                 << "type Zuri\n"
                                 << "key Backspace\n"
                                 << "key Return\n"
                                 << "drag " << At({0, -500}) << " " << At({0, -200}) << "\n"
                                 << "key Escape\n"
                                 << "frames 2\n"
                                 << "screenshot " << shot << "\n"
                                 << "frames 1\n";
  ::setenv("TARQUELL_SYNTHETIC_INPUT", (dir + "/script").c_str(), 1);
  app::Options options;
  int code = app::RunWindow(s.eng, options);
  ::unsetenv("TARQUELL_SYNTHETIC_INPUT");
  ASSERT_EQ(code, 0);

  EXPECT_EQ(plays, 1);
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(name->GetText(), "Zur");
  EXPECT_FALSE(name->focused);
  EXPECT_NEAR(list->normalizedPosition.y, 1 - 300.0f / 600.0f, 0.02f);  // 300 of 600 pixels of travel

  // The window's own frame, read back: the button sits where the canvas puts it.
  SDL_Surface* png = IMG_Load(shot.c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, 540);
  EXPECT_EQ(png->h, 960);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
  app::CanvasView v = app::CanvasView::Fit(540, 960);
  auto pixel = [&](engine::Vec2 c) {
    Uint32 px = static_cast<Uint32*>(rgb->pixels)[static_cast<int>(v.ScreenY(c.y)) * (rgb->pitch / 4) +
                                                   static_cast<int>(v.ScreenX(c.x))];
    Uint8 r, g, b;
    SDL_GetRGB(px, rgb->format, &r, &g, &b);
    return std::array<int, 3>{r, g, b};
  };
  // The button against the bare canvas: both are greens, told apart channel by channel.
  const auto button = pixel({-200, 500}), bare = pixel({-200, 700});
  EXPECT_GT(std::abs(button[0] - bare[0]) + std::abs(button[1] - bare[1]) + std::abs(button[2] - bare[2]), 40);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(png);
  if (!HasFailure()) std::filesystem::remove_all(dir);  // kept to look at otherwise
}

TEST(DesktopWindowTest, TheProgramOpensDrawsAndCloses) {
  RUN_UNDER_DISPLAY(DesktopWindowTest, TheProgramOpensDrawsAndCloses);
  std::string dir = TempDir("xvfb_program");
  std::ofstream(dir + "/script") << "frames 20\nscreenshot " << dir << "/shot.png\nstats " << dir << "/stats.json\n";
  std::string out;
  int code = RunShell(std::string(kWindowEnv) + " TARQUELL_SYNTHETIC_INPUT=" + dir + "/script timeout 120 " TARQUELL_BINARY " --data-dir " + dir +
                     "/data --window 360x640",
                 &out);
  EXPECT_EQ(code, 0) << out;
  SDL_Surface* png = IMG_Load((dir + "/shot.png").c_str());
  ASSERT_NE(png, nullptr) << out;
  EXPECT_EQ(png->w, 360);
  EXPECT_EQ(png->h, 640);
  SDL_FreeSurface(png);
  std::string stats = Slurp(dir + "/stats.json");
  EXPECT_NE(stats.find("\"firstFrameMs\":"), std::string::npos) << stats;
  EXPECT_NE(stats.find("\"frames\":"), std::string::npos) << stats;
  std::filesystem::remove_all(dir);
}

TEST(DesktopWindowTest, WithoutADisplayTheProgramRunsHeadless) {
  std::string dir = TempDir("no_display");
  std::string out;
  int code = RunShell("echo '{\"cmd\":\"quit\"}' | env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 " TARQUELL_BINARY
                 " --drive --data-dir " + dir,
                 &out);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("no display: running headless"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

namespace {
// The machine's clock, run `k` times faster (wall-clock time too), so that a whole match
// with its real waits passes in seconds.
class FastClock final : public engine::TimeSource {
 public:
  explicit FastClock(double k) : k_(k) {}
  double MonotonicSeconds() const override { return base_.MonotonicSeconds() * k_; }
  std::chrono::system_clock::time_point UtcNow() const override {
    auto elapsed = std::chrono::duration<double>(base_.MonotonicSeconds() - start_) * k_;
    return utcStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
  }

 private:
  engine::SystemTimeSource base_;
  double k_;
  double start_ = base_.MonotonicSeconds();
  std::chrono::system_clock::time_point utcStart_ = base_.UtcNow();
};
}  // namespace

TEST(DesktopWindowTest, APracticeMatchIsPlayedToItsResultWithClicksAloneAndTheAdAfterItLeadsHome) {
  RUN_UNDER_DISPLAY(DesktopWindowTest, APracticeMatchIsPlayedToItsResultWithClicksAloneAndTheAdAfterItLeadsHome);
  std::string dir = TempDir("xvfb_practice");
  // The shipped configuration with a turn far longer than the test: no move can be an
  // automatic one, so every card of the player is played by a click.
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/assets/GameLibrary.json");
  auto config = nlohmann::ordered_json::parse(in);
  config["turnTime"] = 3000;
  std::ofstream(dir + "/GameLibrary.json") << config.dump();
  std::filesystem::remove(dir + "/localization");
  std::filesystem::create_directory_symlink(std::string(TARQUELL_SOURCE_DIR) + "/assets/localization",
                                            dir + "/localization");

  // Clicks alone, as a player who taps where things usually are: "No" on the bid question
  // and each of the five hand places, round after round until the result is up; then
  // "continue" on it, until the house ad that follows is up; then, once its close button
  // has counted down, its close mark in the top corner; the window closes once the menus
  // are back. Each click is a press in one frame and its release in the next, pushed into
  // SDL's queue as the input script does, so it travels the whole way from the queue to
  // the widget. Each step waits for what it needs to see, within a deadline of real time:
  // a fixed script raced the match. Its blind taps on the hand places went on over the
  // result, where the review button comes up a few frames after it (right over the middle
  // hand places) and opened the review over "continue" whenever they came first.
  const std::vector<engine::Vec2> blind = {{180, -140}, {-310, -640}, {-166, -640}, {-22, -640}, {122, -640},
                                           {290, -640}};
  const engine::Vec2 continueButton{0, -360};
  const engine::Vec2 closeMark{440, 870};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto push = [](Uint32 type, engine::Vec2 canvas) {
    app::CanvasView v = app::CanvasView::Fit(540, 960);
    SDL_Event e{};
    e.type = type;
    const auto x = static_cast<Sint32>(v.ScreenX(canvas.x)), y = static_cast<Sint32>(v.ScreenY(canvas.y));
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  std::optional<engine::Vec2> pressed;  // released in the next frame
  std::size_t next = 0;
  int framesWaited = 0;  // of the current wait: a click every 30 frames
  auto click = [&](engine::Vec2 at) {
    push(SDL_MOUSEMOTION, at);
    push(SDL_MOUSEBUTTONDOWN, at);
    pressed = at;
  };

  std::unique_ptr<AppContext> client;  // goes after the engine
  engine::Engine eng(std::make_shared<FastClock>(24.0));
  app::Options options;
  options.practice = true;
  options.configFile = dir + "/GameLibrary.json";
  options.dataDir = dir + "/data";
  std::string error;
  client = app::Boot(eng, options, &error);
  ASSERT_TRUE(client) << error;
  bool sawResult = false;
  bool resultBeforeHome = false;
  bool sawAd = false;
  bool timedOut = false;
  eng.AddUpdate({}, [&](double) {
    if (auto* panel = app::ResolvePath(eng, "GamePlay/resultPanel"); panel && panel->ActiveInHierarchy())
      sawResult = true;
    engine::Node* ad = eng.Scenes().PersistentRoot()->FindByName("HouseAd");
    if (sawResult && ad) sawAd = true;
    if (eng.Scenes().ActiveName() == "UI_Scene" && sawResult) resultBeforeHome = true;

    if (pressed) {
      push(SDL_MOUSEBUTTONUP, *pressed);
      pressed.reset();
      return;
    }
    const bool home = sawAd && !ad && eng.Scenes().ActiveName() == "UI_Scene";
    timedOut = std::chrono::steady_clock::now() > deadline;
    if (home || timedOut) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    } else if (!sawResult) {
      click(blind[next++ % blind.size()]);
    } else if (!ad) {
      // Tapped again now and then should a tap land while the result is still coming in.
      if (framesWaited++ % 30 == 0) click(continueButton);
    } else if (auto* close = ad->FindByKeyAs<engine::Button>("closeButton"); close && close->interactable) {
      if (framesWaited++ % 30 == 0) click(closeMark);
    }
  });
  int code = app::RunWindow(eng, options);
  ASSERT_EQ(code, 0);
  EXPECT_FALSE(timedOut) << "the clicks found no way to the result, the ad and Home in 2 minutes";
  EXPECT_TRUE(sawResult) << "the match never reached its result popup";
  EXPECT_TRUE(sawAd) << "leaving a finished match shows the interstitial";
  EXPECT_TRUE(resultBeforeHome);
  EXPECT_EQ(eng.Scenes().ActiveName(), "UI_Scene");
  if (!HasFailure()) std::filesystem::remove_all(dir);
}
