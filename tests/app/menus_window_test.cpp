// The way in, in a real window under a virtual X display, played with clicks, typing and
// the Return key against the stand-in backend. The screenshots it takes are those of the
// README: with TARQUELL_DOCS_DIR set they are copied there.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>

#include "e2e/StandIn.h"
#include "support/WindowRun.h"

namespace {
using windowrun::At;
using windowrun::CopyToDocs;
using windowrun::Difference;
using windowrun::HaveXvfbRun;
using windowrun::Load;
using windowrun::Shot;

// Runs the program in a window with a script of input; returns its exit code.
int RunWindow(const StandIn& server, const std::string& dataDir, const std::string& script,
              const std::string& window = "540x960") {
  return windowrun::RunWindow(server.Url(), dataDir + "/data", dataDir, script, window);
}

// Where the way in puts what the scripts click, on the phone's canvas and on a wide one.
struct WayIn {
  engine::Vec2 swahili, loginWithEmail, email, password, invite;
};
constexpr WayIn kPhone{{170, 60}, {0, -140}, {0, 270}, {0, 70}, {196, -830}};
constexpr WayIn kWide{{620, 330}, {450, 150}, {-450, 110}, {-450, -90}, {196, -410}};

// From Welcome to Home by e-mail: click the field, type, Return submits the form. In a
// wider window the same clicks land where the wide layout puts the widgets.
std::string LoginScript(const std::string& dir, bool swahili, int width = 540, int height = 960) {
  const auto At = [&](engine::Vec2 c) { return ::At(c, width, height); };
  const WayIn& way = width > height ? kWide : kPhone;
  // The loading screen of the start stays up two seconds and takes the clicks meanwhile.
  std::string s = "frames 30\nwait 3\n";
  if (swahili) s += "click " + At(way.swahili) + "\nwait 0.3\n";
  s += "screenshot " + dir + "/welcome.png\n";
  s += "click " + At(way.loginWithEmail) + "\nwait 0.5\n";
  s += "screenshot " + dir + "/login.png\n";
  s += "click " + At(way.email) + "\ntype amani@tarquell.local\n";
  s += "click " + At(way.password) + "\ntype Tarquell#2024\nkey Return\nwait 4\n";
  s += "screenshot " + dir + "/home.png\n";
  // Invite: the invitation goes to the clipboard and a toast says so.
  s += "click " + At(way.invite) + "\nwait 0.6\nscreenshot " + dir + "/toast.png\nquit\n";
  return s;
}
}  // namespace

TEST(MenusWindowTest, WelcomeLoginAndHomeInAWindowInEnglishAndSwahili) {
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  // The three windows run at once, each with its own display, data and stand-in: one
  // account holds one connection, and each window signs in as the same player.
  StandIn enServer, swServer, wideServer;
  ASSERT_TRUE(enServer.Running() && swServer.Running() && wideServer.Running());
  const std::string en = FreshDir("tq_window_en"), sw = FreshDir("tq_window_sw"), wide = FreshDir("tq_window_wide");
  auto enRun = std::async(std::launch::async, [&] { return RunWindow(enServer, en, LoginScript(en, false)); });
  auto swRun = std::async(std::launch::async, [&] { return RunWindow(swServer, sw, LoginScript(sw, true)); });
  auto wideRun = std::async(std::launch::async,
                            [&] { return RunWindow(wideServer, wide, LoginScript(wide, false, 1280, 720), "1280x720"); });
  const int enExit = enRun.get(), swExit = swRun.get(), wideExit = wideRun.get();
  ASSERT_EQ(enExit, 0);
  Shot welcome = Load(en + "/welcome.png"), login = Load(en + "/login.png"), home = Load(en + "/home.png");
  ASSERT_EQ(welcome.w, 540);
  ASSERT_EQ(welcome.h, 960);
  // Each step shows another screen: the clicks, the typing and Return reached the program.
  EXPECT_GT(Difference(welcome, login), 0.05);
  EXPECT_GT(Difference(login, home), 0.05);

  ASSERT_EQ(swExit, 0);
  Shot homeSw = Load(sw + "/home.png"), welcomeSw = Load(sw + "/welcome.png");
  ASSERT_EQ(homeSw.w, 540);
  // The same Home in the other language: the captions differ, the layout does not.
  const double d = Difference(home, homeSw);
  EXPECT_GT(d, 0.002);
  EXPECT_LT(d, 0.3);
  EXPECT_GT(Difference(welcome, welcomeSw), 0.002);
  // Home in a landscape window, with the toast of an invitation.
  ASSERT_EQ(wideExit, 0);
  Shot homeWide = Load(wide + "/home.png"), toast = Load(en + "/toast.png");
  ASSERT_EQ(homeWide.w, 1280);
  ASSERT_EQ(homeWide.h, 720);
  EXPECT_GT(Difference(Load(wide + "/welcome.png"), homeWide), 0.05);
  EXPECT_GT(Difference(home, toast), 0.01) << "the toast shows over Home";
  EXPECT_GT(Difference(homeWide, Load(wide + "/toast.png")), 0.01) << "the toast shows over the wide Home";
  if (!HasFailure()) {
    CopyToDocs(en + "/toast.png", "toast.png");
    CopyToDocs(wide + "/home.png", "home_1280x720.png");
    CopyToDocs(wide + "/toast.png", "toast_1280x720.png");
    CopyToDocs(en + "/welcome.png", "welcome.png");
    CopyToDocs(en + "/login.png", "login.png");
    CopyToDocs(en + "/home.png", "home.png");
    CopyToDocs(sw + "/home.png", "home_sw.png");
  }
}

// A player turns the window while signing in: the screen takes its wide layout in the
// frames after the resize, keeps what was typed, takes clicks where the wide layout put
// its widgets, and turned back it is the phone's layout again, as a window that never
// turned draws it.
TEST(MenusWindowTest, TurningTheWindowRelaysTheScreenOutLiveAndKeepsItsState) {
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  StandIn turnedServer, plainServer;
  ASSERT_TRUE(turnedServer.Running() && plainServer.Running());
  const std::string turned = FreshDir("tq_window_turned"), plain = FreshDir("tq_window_plain");
  const auto Phone = [](engine::Vec2 c) { return At(c); };
  const auto Wide = [](engine::Vec2 c) { return At(c, 1280, 720); };
  std::string s = "frames 30\nwait 3\n";
  s += "click " + Phone(kPhone.loginWithEmail) + "\nwait 0.5\n";
  s += "click " + Phone(kPhone.email) + "\ntype amani@tarquell.local\n";
  s += "screenshot " + turned + "/login_phone.png\n";
  s += "resize 1280 720\nframes 5\nwait 0.3\n";
  s += "screenshot " + turned + "/login_wide.png\n";
  // Only the wide layout has the password field here; Return signs in only with the
  // address typed before the turn.
  s += "click " + Wide(kWide.password) + "\ntype Tarquell#2024\nkey Return\nwait 4\n";
  s += "screenshot " + turned + "/home_wide.png\n";
  s += "resize 540 960\nframes 5\nwait 0.3\n";
  s += "screenshot " + turned + "/home.png\nquit\n";
  auto turnedRun = std::async(std::launch::async, [&] { return RunWindow(turnedServer, turned, s); });
  auto plainRun = std::async(std::launch::async, [&] { return RunWindow(plainServer, plain, LoginScript(plain, false)); });
  ASSERT_EQ(turnedRun.get(), 0);
  ASSERT_EQ(plainRun.get(), 0);

  Shot loginPhone = Load(turned + "/login_phone.png"), loginWide = Load(turned + "/login_wide.png");
  Shot homeWide = Load(turned + "/home_wide.png"), home = Load(turned + "/home.png");
  ASSERT_EQ(loginPhone.w, 540);
  ASSERT_EQ(loginWide.w, 1280);
  ASSERT_EQ(loginWide.h, 720);
  ASSERT_EQ(homeWide.w, 1280);
  ASSERT_EQ(home.w, 540);
  ASSERT_EQ(home.h, 960);
  // Signed in: the wide Home is another screen than the wide login form.
  EXPECT_GT(Difference(loginWide, homeWide), 0.05);
  // Turned back, Home is drawn as the window that stayed a phone draws it.
  const Shot plainHome = Load(plain + "/home.png");
  EXPECT_LT(Difference(home, plainHome), 0.01);
  EXPECT_GT(Difference(home, Load(plain + "/welcome.png")), 0.05);
}

// Escape in the real window, as a player presses it: each overlay of Home that has a close
// button goes away and leaves Home as it was before the overlay opened.
TEST(MenusWindowTest, EscapeClosesHomesOverlaysInAWindow) {
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  StandIn server;
  ASSERT_TRUE(server.Running());
  const std::string dir = FreshDir("tq_window_escape");
  std::string s = LoginScript(dir, false);
  s.erase(s.rfind("click "));  // no invitation toast: Home stays as it is
  s += "wait 1\nscreenshot " + dir + "/home_still.png\n";
  for (const auto& [name, at] : {std::pair<std::string, engine::Vec2>{"settings", {-212, -860}},
                                 std::pair<std::string, engine::Vec2>{"head_to_head", {0, 10}}}) {
    s += "click " + At(at) + "\nwait 0.6\nscreenshot " + dir + "/" + name + "_open.png\n";
    s += "key Escape\nwait 0.6\nscreenshot " + dir + "/" + name + "_closed.png\n";
  }
  s += "quit\n";
  ASSERT_EQ(RunWindow(server, dir, s), 0) << dir;
  const Shot home = Load(dir + "/home_still.png");
  ASSERT_EQ(home.w, 540);
  for (const char* name : {"settings", "head_to_head"}) {
    SCOPED_TRACE(name);
    const Shot open = Load(dir + "/" + name + "_open.png"), closed = Load(dir + "/" + name + "_closed.png");
    EXPECT_GT(Difference(home, open), 0.05) << "the click opened the overlay";
    EXPECT_GT(Difference(open, closed), 0.05) << "Escape changed the picture";
    EXPECT_LT(Difference(home, closed), 0.005) << "and Home is back as it was";
  }
}
