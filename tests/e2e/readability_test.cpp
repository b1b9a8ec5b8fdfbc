// Every screen of both scenes, as a player reaches it, drawn off-screen in both languages
// and checked for readability: each text's contrast against what is drawn under it, and
// no text outside its rect or the widget that holds it. The failures are listed as a
// table, one line per text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/StandIn.h"

namespace {

struct Window {
  const char* size;
  int minPixels;
};
// A wide window has room for every label at 12 px or more.
constexpr Window kWindows[] = {{"540x960", 0}, {"1280x720", 12}};

class Tour {
 public:
  Tour(const StandIn& server, const char* language)
      : language_(language),
        client_(server.Url(), FreshDir("tq_readability"), {"--headless", "--ads", "none", "--seed", "7"}, {},
                TARQUELL_BINARY) {}

  DriveClient& Client() { return client_; }

  // Checks the frame as it is now, under the name of the step.
  void Look(const std::string& step) {
    client_.Advance(0.6);  // tweens of an opening panel end
    Idle();
    for (const Window& w : kWindows) {
      nlohmann::json command{{"cmd", "readability"}, {"window", w.size}, {"minPixels", w.minPixels}};
      if (const char* dir = std::getenv("TARQUELL_READABILITY_DIR"))
        command["file"] = std::string(dir) + "/" + language_ + "_" + w.size + "_" + Slug(step) + ".png";
      const auto reply = client_.Ask(command);
      ASSERT_TRUE(reply.value("ok", false)) << step << ": " << reply.dump();
      EXPECT_GT(reply.value("texts", 0), 0) << step << " shows no text at all";
      ++looks_;
      for (const auto& p : reply["problems"]) {
        std::ostringstream line;
        line << language_ << " | " << w.size << " | " << step << " | " << p.value("where", "") << " | \""
             << p.value("text", "") << "\" | " << p.value("what", "");
        if (seen_.insert(line.str()).second) problems_.push_back(line.str());
      }
    }
  }
  bool Tap(const std::string& path) { return client_.Tap(path); }
  bool Wait(const std::string& screen) { return client_.WaitForScreen(screen); }
  bool Idle() {
    return client_.WaitFor([&] { return !client_.Loading() && !client_.Visible("SecondaryLoadingScreen"); });
  }
  int Looks() const { return looks_; }
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  static std::string Slug(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
  }
  std::string language_;
  DriveClient client_;
  int looks_ = 0;
  std::set<std::string> seen_;
  std::vector<std::string> problems_;
};

std::string Table(const std::vector<std::string>& rows) {
  std::string out = "language | window | step | text node | text | problem\n";
  for (const auto& r : rows) out += r + "\n";
  return out;
}

// The menus from Welcome to every screen a signed-in player opens from Home.
void TourMenus(Tour& t, bool swahili) {
  DriveClient& c = t.Client();
  ASSERT_TRUE(t.Wait("Welcome"));
  if (swahili) {
    ASSERT_TRUE(t.Tap("Welcome/swahili"));
  }
  t.Look("Welcome");
  ASSERT_TRUE(t.Tap("Welcome/loginAsGuest"));
  t.Look("LoginAsGuest");
  ASSERT_TRUE(t.Tap("LoginAsGuest/back"));
  ASSERT_TRUE(t.Tap("Welcome/loginWithEmail"));
  t.Look("Login");
  ASSERT_TRUE(t.Tap("Login/register"));
  t.Look("SignUp");
  ASSERT_TRUE(t.Tap("SignUp/back"));
  ASSERT_TRUE(t.Tap("Login/forgotPassword"));
  t.Look("ForgotPassword");
  // A refused form shows its message.
  ASSERT_TRUE(t.Tap("ForgotPassword/restore"));
  t.Look("ForgotPassword empty");
  c.ClosePopup();
  // The code's four boxes, empty and then filled.
  ASSERT_TRUE(c.Type("ForgotPassword/email", "amani@tarquell.local"));
  ASSERT_TRUE(t.Tap("ForgotPassword/restore"));
  ASSERT_TRUE(c.WaitFor([&] { return c.Active("UniversalPopup/primaryButton"); }));
  t.Look("Code sent");
  ASSERT_TRUE(t.Tap("UniversalPopup/primaryButton"));
  t.Look("Code boxes");
  ASSERT_TRUE(c.Type("OtpPanel/InputField1", "1234"));
  t.Look("Code typed");
  ASSERT_TRUE(t.Tap("OtpPanel/back"));
  c.Advance(0.5);
  ASSERT_TRUE(t.Wait("ForgotPassword"));
  ASSERT_TRUE(t.Tap("ForgotPassword/back"));
  ASSERT_TRUE(t.Tap("Login/back"));

  ASSERT_TRUE(c.SignIn("amani@tarquell.local"));
  t.Look("Home");
  ASSERT_TRUE(t.Tap("Home/settings"));
  t.Look("Settings");
  ASSERT_TRUE(t.Tap("Settings/close"));
  ASSERT_TRUE(t.Tap("Home/headToHead"));
  t.Look("HeadToHead");
  ASSERT_TRUE(t.Tap("HeadToHead/randomPlay"));
  t.Look("SelectAmount");
  ASSERT_TRUE(t.Tap("SelectAmount/coins_50"));
  ASSERT_TRUE(t.Tap("SelectAmount/next"));
  t.Look("Stake confirmation");
  ASSERT_TRUE(t.Tap("ConfirmationPopUp/cancel"));
  ASSERT_TRUE(t.Tap("SelectAmount/back"));
  ASSERT_TRUE(t.Wait("Home"));

  const struct {
    const char* open;
    const char* screen;
    const char* back;
  } screens[] = {
      {"Home/shop", "Shop", "Shop/back"},
      {"Home/leaderboard", "LeaderBoard&Friends", nullptr},
      {"Home/profile", "Profile", nullptr},
      {"Home/notifications", "Notifications", "Notifications/back"},
      {"Home/tournament", "Tournament", "Tournament/back"},
  };
  for (const auto& s : screens) {
    ASSERT_TRUE(t.Tap(s.open)) << s.open;
    ASSERT_TRUE(t.Wait(s.screen)) << s.screen;
    ASSERT_TRUE(t.Idle());
    t.Look(s.screen);
    if (std::string(s.screen) == "LeaderBoard&Friends") {
      ASSERT_TRUE(t.Tap("LeaderBoard&Friends/weekly"));
      ASSERT_TRUE(t.Idle());
      t.Look("Leaderboard weekly");
      ASSERT_TRUE(t.Tap("LeaderBoard&Friends/friends"));
      ASSERT_TRUE(t.Idle());
      t.Look("Leaderboard friends");
      ASSERT_TRUE(t.Tap("LeaderBoard&Friends/back"));
    }
    if (std::string(s.screen) == "Profile") {
      ASSERT_TRUE(t.Tap("Profile/edit"));
      ASSERT_TRUE(t.Wait("EditProfile"));
      t.Look("EditProfile");
      ASSERT_TRUE(t.Tap("EditProfile/back"));
      ASSERT_TRUE(t.Wait("Profile"));
      ASSERT_TRUE(t.Tap("Profile/back"));
    }
    if (s.back) {
      ASSERT_TRUE(t.Tap(s.back)) << s.back;
    }
    ASSERT_TRUE(t.Wait("Home")) << "back from " << s.screen;
  }
  ASSERT_TRUE(t.Tap("Home/headToHead"));
  ASSERT_TRUE(t.Tap("HeadToHead/playWithFriends"));
  ASSERT_TRUE(t.Tap("SelectAmount/coins_50"));
  ASSERT_TRUE(t.Tap("SelectAmount/next"));
  ASSERT_TRUE(t.Wait("PlayWithFriends"));
  ASSERT_TRUE(t.Idle());
  t.Look("PlayWithFriends");
  ASSERT_TRUE(t.Tap("PlayWithFriends/gameRequests"));
  t.Look("PlayWithFriends requests");
  ASSERT_TRUE(t.Tap("PlayWithFriends/back"));
  ASSERT_TRUE(t.Wait("Home"));
  ASSERT_TRUE(t.Tap("Home/settings"));
  ASSERT_TRUE(t.Tap("Settings/blockedUsersList"));
  ASSERT_TRUE(t.Wait("BlockedUsers"));
  ASSERT_TRUE(t.Idle());
  t.Look("BlockedUsers");
  ASSERT_TRUE(t.Tap("BlockedUsers/back"));
  ASSERT_TRUE(t.Wait("Home"));
  // A toast: the invitation goes to the clipboard.
  ASSERT_TRUE(t.Tap("Home/invite"));
  c.Advance(0.3);
  t.Look("Invite toast");
}

// A practice match from the deal to the result, with its panels.
void TourMatch(Tour& t) {
  DriveClient& c = t.Client();
  c.Advance(3);
  ASSERT_TRUE(t.Wait("Home"));
  ASSERT_TRUE(t.Tap("Home/practiceMode"));
  // The dealt table, once the cards rest: a card still flying passes over the deck's
  // labels, and where it is when the frame is taken depends on how busy the machine is.
  ASSERT_TRUE(c.WaitFor([&] { return c.Hand().value("dealt", false); }));
  t.Look("Deal");
  ASSERT_TRUE(c.WaitFor([&] { return c.Hand().value("bidQuestion", false); }, 15, 0.5));
  t.Look("Bid question");
  ASSERT_TRUE(t.Tap("GamePlay/primaryButton"));
  c.Advance(0.5);
  t.Look("Bid accepted");
  // The rest of the match on a wide window, turned in the middle of play: the checks at
  // both sizes still find every text in place, and the match goes on.
  const auto turned = c.Ask({{"cmd", "window"}, {"size", "1280x720"}});
  ASSERT_EQ(turned.value("shape", ""), "landscape") << turned.dump();
  ASSERT_TRUE(t.Tap("GamePlay/settings"));
  t.Look("Match settings");
  ASSERT_TRUE(t.Tap("GamePlay/close"));
  ASSERT_TRUE(t.Tap("GamePlay/howToPlay"));
  t.Look("Match How To Play");
  ASSERT_TRUE(t.Tap("GamePlay/Back"));
  ASSERT_TRUE(c.WaitFor([&] { return c.Hand().value("myTurn", false); }, 15, 0.5));
  t.Look("Your turn");
  ASSERT_TRUE(t.Tap("GamePlay/back"));
  t.Look("Quit question");
  const char* no = c.Active("UniversalPopup/secondaryButton") ? "UniversalPopup/secondaryButton"
                                                               : "SecondaryUniversalPopup/secondaryButton";
  ASSERT_TRUE(t.Tap(no));
  ASSERT_TRUE(PlayToResult({&c}));
  c.Advance(1.5);
  t.Look("Result");
  EXPECT_EQ(c.Ask({{"cmd", "window"}, {"size", "540x960"}}).value("shape", ""), "portrait");
}

// The menus and the match are toured by two tests, each with its own stand-in and
// program, so that they run side by side.
enum class Scene { menus, match };

void TourScene(Scene scene, bool swahili) {
  StandIn server;
  ASSERT_TRUE(server.Running());
  Tour t(server, swahili ? "sw" : "en");
  if (scene == Scene::menus) {
    TourMenus(t, swahili);
  } else {
    ASSERT_TRUE(t.Wait("Welcome"));
    if (swahili) {
      ASSERT_TRUE(t.Tap("Welcome/swahili"));
    }
    ASSERT_TRUE(t.Client().SignIn("amani@tarquell.local"));
    TourMatch(t);
  }
  // Each step is looked at in both windows; a tour cut short looks at far fewer.
  EXPECT_GT(t.Looks(), scene == Scene::menus ? 20 : 10);
  EXPECT_TRUE(t.Problems().empty()) << t.Problems().size() << " texts cannot be read well:\n" << Table(t.Problems());
}

}  // namespace

TEST(ReadabilityTest, EveryMenuScreenInEnglish) { TourScene(Scene::menus, false); }
TEST(ReadabilityTest, EveryMenuScreenInSwahili) { TourScene(Scene::menus, true); }
TEST(ReadabilityTest, EveryMatchScreenInEnglish) { TourScene(Scene::match, false); }
TEST(ReadabilityTest, EveryMatchScreenInSwahili) { TourScene(Scene::match, true); }
