// The outside services as a player meets them in the real program: the advertisement
// after a finished match, and what a headless run records instead of opening a browser.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "StandIn.h"

namespace {
std::string TempDir() {
  std::string t = std::string(::testing::TempDir()) + "/tq_services_XXXXXX";
  return ::mkdtemp(t.data());
}

// Exceptions are turned off in the parser, so a reply that is not JSON comes back as a discarded
// value instead of throwing out of the test.
nlohmann::json Ask(Child& c, const std::string& command) {
  return nlohmann::json::parse(c.Ask(command), nullptr, false);
}

// The object check comes first because value() throws on anything that is not an object; an
// unreadable reply therefore counts as a refused command.
bool Ok(Child& c, const std::string& command) {
  auto reply = Ask(c, command);
  return reply.is_object() && reply.value("ok", false);
}

// The node is read only after the program reports success, so a path that does not exist counts as
// inactive. The path is pasted into the JSON unescaped and must hold no quotes or backslashes.
bool Active(Child& c, const std::string& path) {
  auto reply = Ask(c, R"({"cmd":"get","path":")" + path + R"("})");
  return reply.value("ok", false) && reply["node"].value("active", false);
}

std::string Scene(Child& c) { return Ask(c, R"({"cmd":"scene"})").value("scene", ""); }

// A practice match left to its clocks (no bid, every move automatic) until the result.
void PlayToResult(Child& c) {
  ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":6})"));
  ASSERT_TRUE(Ok(c, R"({"cmd":"tap","path":"GamePlay/secondaryButton"})"));
  // At most 60 steps of 30 seconds, 1800 seconds of game time; the loop stops at the first step
  // that finds the result panel showing.
  for (int i = 0; i < 60 && !Active(c, "GamePlay/resultPanel"); ++i)
    ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":30})"));
  ASSERT_TRUE(Active(c, "GamePlay/resultPanel")) << "the match never ended";
}
}  // namespace

// The times add up from the tap on continue: after 1 second the ad is up and refuses to close,
// after 1 + 4.5 = 5.5 seconds the same tap is accepted.
TEST(ServicesE2E, TheInterstitialAfterAMatchClosesAfterItsDelayAndLeadsHome) {
  const std::string dir = TempDir();
  Child c({TARQUELL_BINARY, "--headless", "--drive", "--practice", "--data-dir", dir});
  PlayToResult(c);
  ASSERT_TRUE(Ok(c, R"({"cmd":"tap","path":"GamePlay/continue"})"));
  ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":1})"));
  ASSERT_TRUE(Active(c, "HouseAd/picture")) << "leaving the match shows the ad";
  EXPECT_EQ(Scene(c), "Game") << "the menu loads only when the ad is closed";
  auto early = Ask(c, R"({"cmd":"tap","path":"HouseAd/closeButton"})");
  // The default is true, so a reply without an "ok" field fails this check rather than passing as
  // a refusal.
  EXPECT_FALSE(early.value("ok", true)) << "the close button waits: " << early.dump();
  ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":4.5})"));
  ASSERT_TRUE(Ok(c, R"({"cmd":"tap","path":"HouseAd/closeButton"})"));
  ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":1})"));
  EXPECT_EQ(Scene(c), "UI_Scene");
  EXPECT_FALSE(Ask(c, R"({"cmd":"get","path":"HouseAd/picture"})").value("ok", true)) << "the ad is gone";
  ASSERT_TRUE(Ok(c, R"({"cmd":"quit"})"));
  EXPECT_EQ(c.Wait(), 0);
  std::filesystem::remove_all(dir);
}

TEST(ServicesE2E, WithNoAdOrAFailedShowHomeComesAtOnce) {
  // Each value gets its own process and data folder. The same single second that brings up the ad
  // in the test above must here be enough to reach the menu.
  for (const char* ads : {"none", "failing"}) {
    SCOPED_TRACE(ads);
    const std::string dir = TempDir();
    Child c({TARQUELL_BINARY, "--headless", "--drive", "--practice", "--ads", ads, "--data-dir", dir});
    PlayToResult(c);
    ASSERT_TRUE(Ok(c, R"({"cmd":"tap","path":"GamePlay/continue"})"));
    ASSERT_TRUE(Ok(c, R"({"cmd":"advance","seconds":1})"));
    EXPECT_EQ(Scene(c), "UI_Scene");
    ASSERT_TRUE(Ok(c, R"({"cmd":"quit"})"));
    EXPECT_EQ(c.Wait(), 0);
    std::filesystem::remove_all(dir);
  }
}

// The sign-up form's terms line: its two links open the pages the stand-in serves.
TEST(ServicesE2E, TheTermsLinksOfTheSignUpFormOpenTheirPages) {
  StandIn server;
  ASSERT_TRUE(server.Running());
  DriveClient c(server, FreshDir());
  ASSERT_TRUE(c.WaitForScreen("Welcome"));
  c.Tap("Welcome/loginWithEmail");
  c.Tap("Login/register");
  ASSERT_TRUE(c.Visible("SignUp"));
  // An unknown link id must be refused and also leave no trace: the count of two pages below would
  // be three if it had been recorded.
  EXPECT_FALSE(c.Ok({{"cmd", "tapLink"}, {"path", "SignUp/termsText"}, {"link", "nowhere"}}));
  ASSERT_TRUE(c.Ok({{"cmd", "tapLink"}, {"path", "SignUp/termsText"}, {"link", "privacy"}}));
  ASSERT_TRUE(c.Ok({{"cmd", "tapLink"}, {"path", "SignUp/termsText"}, {"link", "terms"}}));
  auto pages = c.Ask({{"cmd", "pages"}})["pages"];
  ASSERT_EQ(pages.size(), 2u) << pages.dump();
  SCOPED_TRACE(pages.dump());
  // The pages are listed in the order of the taps, privacy before terms.
  EXPECT_EQ(pages[0].value("url", ""), server.Url() + "pages/privacy");
  EXPECT_EQ(pages[1].value("url", ""), server.Url() + "pages/terms");
  EXPECT_TRUE(c.Visible("SignUp")) << "the form stays where it was";
  EXPECT_FALSE(c.Loading()) << "no loading screen is left up behind the browser";
}
