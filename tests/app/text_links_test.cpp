// Links inside rich texts: where they lie, and what a tap on the text opens.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/Input.h"
#include "configuration/GameLibrary.h"
#include "engine/Assets.h"
#include "services/TextMeshLinkOpener.h"
#include "services/WebViewManager.h"
#include "shell/HelperUtil.h"

using engine::Vec2;

namespace {

const std::string kTerms =
    R"(By signing up you agree to our <link="terms"><color=#ffcc00>Terms</color></link> and <link="privacy"><b>Privacy Policy</b></link>. <link="shop">Shop</link>)";

TEST(TextLinks, ShownTextDropsTheTagsAndKeepsWhereEachLinkIs) {
  std::vector<links::LinkSpan> spans;
  const std::u32string shown = links::ShownText(kTerms, &spans);
  EXPECT_EQ(shown, U"By signing up you agree to our Terms and Privacy Policy. Shop");
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].id, "terms");
  EXPECT_EQ(shown.substr(spans[0].begin, spans[0].end - spans[0].begin), U"Terms");
  EXPECT_EQ(shown.substr(spans[1].begin, spans[1].end - spans[1].begin), U"Privacy Policy");
  // Characters, not bytes: a Swahili or accented text keeps its links in place.
  links::ShownText(R"(Kubali <link='terms'>Masharti ya Tarquéll</link>)", &spans);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].begin, 7u);
  EXPECT_EQ(spans[0].end, 7u + 20u);  // "Masharti ya Tarquéll": 20 characters, 21 bytes
}

TEST(TextLinks, TheLinkUnderAPointFollowsWrappingAndAlignment) {
  // Font 40: characters 20 wide, lines 48 high. "By signing up you agree to our " is 31
  // characters, so "Terms" covers x 620..720 on a single left-aligned line.
  struct Case {
    const char* what;
    engine::TextAlign align;
    float width, x, y;
    std::optional<std::string> link;
  };
  const float h = 200;  // one line: y 76..124
  const std::vector<Case> cases = {
      {"on Terms", engine::TextAlign::Left, 2000, 630, 100, "terms"},
      {"on Privacy", engine::TextAlign::Left, 2000, 41 * 20 + 5, 100, "privacy"},
      {"on Policy", engine::TextAlign::Left, 2000, 49 * 20 + 5, 100, "privacy"},
      {"on plain words", engine::TextAlign::Left, 2000, 10, 100, std::nullopt},
      {"on \"and\" between the links", engine::TextAlign::Left, 2000, 37 * 20, 100, std::nullopt},
      {"above the line", engine::TextAlign::Left, 2000, 630, 60, std::nullopt},
      {"past the end", engine::TextAlign::Left, 2000, 1500, 100, std::nullopt},
      // Centred: the 61-character line starts at (2000 - 1220) / 2 = 390.
      {"centred, on Terms", engine::TextAlign::Center, 2000, 390 + 630, 100, "terms"},
      {"centred, where Terms would be unaligned", engine::TextAlign::Center, 2000, 630, 100, std::nullopt},
      // 400 wide: 20 characters a line. Lines: "By signing up you " / "agree to our Terms " /
      // "and Privacy Policy. " / "Shop"; four lines of 48 in 200: top at 4.
      {"wrapped, Terms on the second line", engine::TextAlign::Left, 400, 13 * 20 + 5, 4 + 48 + 24, "terms"},
      {"wrapped, Privacy on the third line", engine::TextAlign::Left, 400, 4 * 20 + 5, 4 + 96 + 24, "privacy"},
      {"wrapped, first line has none", engine::TextAlign::Left, 400, 13 * 20 + 5, 4 + 24, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(links::LinkAt(kTerms, 40, c.align, c.width, h, c.x, c.y), c.link);
  }
}

struct LinkTapTest : ::testing::Test {
  CanvasScene s;
  app::InputRouter router{s.eng};
  std::shared_ptr<web::RecordingBrowser> browser = std::make_shared<web::RecordingBrowser>();
  engine::Text* text = nullptr;

  void SetUp() override {
    auto load = GameLibrary::LoadFile(engine::AssetRoot() + "/GameLibrary.json");
    ASSERT_TRUE(load.library);
    HelperUtil::Create(load.library);
    WebViewManager::Browser() = browser;
    // 1000 x 200 at the canvas centre: the left edge at x -500. Font 16: characters 8
    // wide, one line from 90.4 to 109.6 below the top (canvas y 9.6 to -9.6).
    text = Place<engine::Text>(*s.canvas, "terms", {0, 0}, {1000, 200});
    text->rich = true;
    text->fontSize = 16;
    text->align = engine::TextAlign::Left;
    text->text = kTerms;
    TextMeshLinkOpener::Attach(*text);
    s.Frame();
  }
  void TearDown() override { WebViewManager::Browser() = std::make_shared<web::SystemBrowser>(); }
  void Tap(Vec2 p) {
    router.PointerDown(p);
    router.PointerUp(p);
    s.Frame();
  }
};

TEST_F(LinkTapTest, ATapOnALinkOpensItsPageAndOtherTapsOpenNothing) {
  Tap({-500 + 10, 0});          // plain words
  Tap({-500 + 57 * 8 + 3, 0});   // "Shop": a link of no page
  Tap({-500 + 31 * 8 + 3, 20});  // above the line, still inside the text's box
  EXPECT_TRUE(browser->opened.empty());

  Tap({-500 + 31 * 8 + 3, 0});
  Tap({-500 + 45 * 8, 0});
  ASSERT_EQ(browser->opened.size(), 2u);
  EXPECT_EQ(browser->opened[0].url, HelperUtil::GameLibrary().GetLinksURL() + "terms");
  EXPECT_EQ(browser->opened[0].title, "Terms & Conditions");
  EXPECT_EQ(browser->opened[1].url, HelperUtil::GameLibrary().GetLinksURL() + "privacy");
  EXPECT_EQ(browser->opened[1].title, "Privacy Policy");
}

TEST_F(LinkTapTest, DriveModeTapsALinkByItsId) {
  auto* opener = text->GetComponent<TextMeshLinkOpener>();
  ASSERT_NE(opener, nullptr);
  EXPECT_FALSE(opener->TapLink("howToPlay")) << "not a link of this text";
  EXPECT_TRUE(opener->TapLink("shop"));
  EXPECT_TRUE(browser->opened.empty()) << "a link of no page opens nothing";
  EXPECT_TRUE(opener->TapLink("privacy"));
  ASSERT_EQ(browser->opened.size(), 1u);
  EXPECT_EQ(browser->opened[0].title, "Privacy Policy");
}

}  // namespace
