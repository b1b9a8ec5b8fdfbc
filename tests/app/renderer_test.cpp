// The renderer on a software surface: what lands on which pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "app/Renderer.h"
#include "app/RendererLayout.h"
#include "engine/Assets.h"

using engine::Color;
using engine::Image;
using engine::Vec2;

namespace {

using Surface = OffscreenFrame;

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 12) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                       << "," << want.g << "," << want.b << ")";
}

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};

Image* Block(engine::Node& parent, Vec2 pos, Vec2 size, Color c) {
  Image* im = Place<Image>(parent, "block", pos, size);
  im->color = c;
  return im;
}

}  // namespace

TEST(RendererTest, DrawOrderActiveFlagsAndLetterbox) {
  CanvasScene s;
  Block(*s.canvas, {0, 0}, {400, 400}, {1, 0, 0, 1});
  Block(*s.canvas, {200, 0}, {400, 400}, {0, 0, 1, 1});  // later sibling: over the red one
  Block(*s.canvas, {-100, 0}, {100, 100}, {0, 1, 0, 1})->SetActive(false);
  engine::Node* top = s.AddCanvas("Overlay", 50);
  Block(*top, {0, -600}, {200, 200}, {0, 0, 1, 1});
  Block(*s.canvas, {0, -600}, {200, 200}, {1, 0, 0, 1});  // added later but on a lower root

  Surface out(700, 960);  // wider than the phone: bars left and right
  out.Draw(s);
  Rgb back = out.AtCanvas({0, 800});
  EXPECT_TRUE(Near(out.AtCanvas({-150, 0}), kRed));
  EXPECT_TRUE(Near(out.AtCanvas({100, 0}), kBlue));
  EXPECT_TRUE(Near(out.AtCanvas({-100, 0}), kRed));  // the inactive green one is not drawn
  EXPECT_TRUE(Near(out.AtCanvas({0, -600}), kBlue));
  EXPECT_FALSE(Near(back, kRed));
  EXPECT_TRUE(Near(out.At(5, 480), {11, 11, 11}, 4));  // letterbox bar
  EXPECT_FALSE(Near(out.At(5, 480), back, 4));
}

TEST(RendererTest, ScrollViewClipsAndFillsCutTheirPicture) {
  CanvasScene s;
  auto* view = Place<engine::ScrollView>(*s.canvas, "list", {0, 500}, {400, 200});
  Block(*view->Content(), {0, 0}, {400, 600}, {1, 0, 0, 1});
  Image* h = Block(*s.canvas, {0, 0}, {400, 200}, {0, 0, 1, 1});
  h->fillMethod = engine::FillMethod::Horizontal;
  h->fillAmount = 0.5f;
  Image* radial = Block(*s.canvas, {0, -500}, {400, 400}, {1, 0, 0, 1});
  radial->fillMethod = engine::FillMethod::Radial;
  radial->fillAmount = 0.25f;

  Surface out(540, 960);
  out.Draw(s);
  Rgb back = out.AtCanvas({450, 900});
  // Only the view's own rect shows the content (the content is scrolled to its top).
  EXPECT_TRUE(Near(out.AtCanvas({0, 450}), kRed));
  EXPECT_TRUE(Near(out.AtCanvas({0, 300}), back));
  EXPECT_TRUE(Near(out.AtCanvas({-100, 0}), kBlue));
  EXPECT_TRUE(Near(out.AtCanvas({100, 0}), back));
  // A quarter turn clockwise from the top fills the upper right quarter only.
  EXPECT_TRUE(Near(out.AtCanvas({100, -400}), kRed));
  EXPECT_TRUE(Near(out.AtCanvas({-100, -400}), back));
  EXPECT_TRUE(Near(out.AtCanvas({100, -600}), back));
  EXPECT_TRUE(Near(out.AtCanvas({-100, -600}), back));
}

TEST(RendererTest, PicturesFromFilesAndPixelsWithTintAndAspect) {
  std::string root = ::testing::TempDir() + "/renderer_assets_" + std::to_string(::getpid());
  std::filesystem::create_directories(root + "/pictures/test");
  {
    // A picture twice as wide as tall: white on the left half, blue on the right.
    SDL_Surface* p = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(p, nullptr, SDL_MapRGBA(p->format, 255, 255, 255, 255));
    SDL_Rect right{20, 0, 20, 20};
    SDL_FillRect(p, &right, SDL_MapRGBA(p->format, 0, 0, 255, 255));
    ASSERT_EQ(IMG_SavePNG(p, (root + "/pictures/test/wide.png").c_str()), 0);
    SDL_FreeSurface(p);
  }
  std::string saved = engine::AssetRoot();
  engine::SetAssetRoot(root);

  CanvasScene s;
  Image* tinted = Place<Image>(*s.canvas, "tinted", {0, 600}, {400, 200});
  tinted->sprite = engine::AssetSprite("test/wide.png");
  tinted->color = {1, 0, 0, 1};
  Image* fitted = Place<Image>(*s.canvas, "fitted", {0, 0}, {400, 400});
  fitted->sprite = engine::AssetSprite("test/wide.png");
  fitted->preserveAspect = true;
  auto pixels = std::make_shared<engine::Picture>();
  pixels->width = 2;
  pixels->height = 1;
  pixels->rgba = {0, 0, 255, 255, 0, 0, 255, 255};
  Image* downloaded = Place<Image>(*s.canvas, "downloaded", {0, -500}, {200, 100});
  downloaded->sprite = pixels;
  auto broken = std::make_shared<engine::Picture>();
  broken->width = 1000;  // claims far more pixels than it has
  broken->height = 1000;
  broken->rgba = {1, 2, 3, 4};
  Image* bad = Place<Image>(*s.canvas, "bad", {0, -800}, {200, 100});
  bad->sprite = broken;
  Image* missing = Place<Image>(*s.canvas, "missing", {300, -800}, {100, 100});
  missing->sprite = engine::AssetSprite("test/none.png");

  Surface out(540, 960);
  out.Draw(s);
  Rgb back = out.AtCanvas({450, 900});
  EXPECT_TRUE(Near(out.AtCanvas({-100, 600}), kRed));     // white tinted red
  EXPECT_TRUE(Near(out.AtCanvas({100, 600}), {0, 0, 0}));  // blue tinted red
  EXPECT_TRUE(Near(out.AtCanvas({-100, 0}), {255, 255, 255}));
  EXPECT_TRUE(Near(out.AtCanvas({0, 150}), back));  // kept 2:1, so the square's top is empty
  EXPECT_TRUE(Near(out.AtCanvas({0, -500}), kBlue));
  EXPECT_TRUE(Near(out.AtCanvas({0, -800}), back));
  EXPECT_TRUE(Near(out.AtCanvas({300, -800}), back));
  EXPECT_EQ(out.R().CachedPictures(), 4u);  // one each, the missing one remembered as missing

  engine::SetAssetRoot(saved);
  std::filesystem::remove_all(root);
}

TEST(RendererTest, TextsDrawWrapAndTheirCacheStaysBounded) {
  CanvasScene s;
  auto* t = Place<engine::Text>(*s.canvas, "title", {0, 0}, {1000, 200});
  t->text = "HELLO";
  t->fontSize = 120;
  t->color = {1, 1, 1, 1};
  Surface out(540, 960);
  ASSERT_TRUE(out.R().HasFonts());
  out.Draw(s);
  auto litRows = [&](int x0, int x1) {
    int rows = 0;
    for (int y = 0; y < 960; ++y) {
      bool lit = false;
      for (int x = x0; x < x1 && !lit; ++x) lit = out.At(x, y).r > 200 && out.At(x, y).g > 200;
      rows += lit;
    }
    return rows;
  };
  int oneLine = litRows(0, 540);
  EXPECT_GT(oneLine, 20);

  // The same text in a narrow box breaks between words into several lines.
  t->text = "ONE TWO THREE FOUR";
  t->size = {300, 800};
  out.Draw(s);
  EXPECT_GT(litRows(0, 540), 3 * oneLine);

  // A ticking timer makes a new text every frame; old ones are let go.
  for (int i = 0; i < 400; ++i) {
    t->text = std::to_string(i);
    out.Draw(s);
  }
  EXPECT_LT(out.R().CachedTexts(), 300u);
}

TEST(RendererTest, ButtonsShowPressedAndDisabled) {
  CanvasScene s;
  Place<engine::Button>(*s.canvas, "a", {-250, 0}, {400, 200});
  auto* b = Place<engine::Button>(*s.canvas, "b", {250, 0}, {400, 200});
  auto* c = Place<engine::Button>(*s.canvas, "c", {0, -500}, {400, 200});
  b->pressed = true;
  c->interactable = false;
  Surface out(540, 960);
  out.Draw(s);
  Rgb normal = out.AtCanvas({-250, 0});
  Rgb pressed = out.AtCanvas({250, 0});
  Rgb disabled = out.AtCanvas({0, -500});
  auto sum = [](Rgb p) { return p.r + p.g + p.b; };
  EXPECT_LT(sum(pressed), sum(normal));
  EXPECT_FALSE(Near(disabled, normal, 20));
}

TEST(RendererTest, AFieldLaidInvisiblyOverBoxesDrawsNothingOfWhatWasTyped) {
  // The code's entry: one transparent field over four digit boxes that show the digits.
  CanvasScene s;
  auto* shown = Place<engine::InputField>(*s.canvas, "shown", {0, 300}, {700, 170});
  shown->SetText("1234");
  auto* hidden = Place<engine::InputField>(*s.canvas, "hidden", {0, -300}, {700, 170});
  hidden->color = {1, 1, 1, 0};
  hidden->SetText("1234");
  Surface out(540, 960);
  out.Draw(s);
  const Rgb back = out.AtCanvas({450, 900});
  int shownInk = 0, hiddenInk = 0;
  for (int x = -340; x <= 340; x += 2)
    for (int y = -80; y <= 80; y += 2) {
      shownInk += !Near(out.AtCanvas({static_cast<float>(x), 300.0f + static_cast<float>(y)}), back);
      hiddenInk += !Near(out.AtCanvas({static_cast<float>(x), -300.0f + static_cast<float>(y)}), back);
    }
  EXPECT_GT(shownInk, 1000);
  EXPECT_EQ(hiddenInk, 0);
}

namespace {
// Where two frames of the same size differ: "" when they are the same pixel for pixel.
std::string Differences(const Surface& a, const Surface& b, int w, int h) {
  int count = 0;
  std::string first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b) {
        if (count++ == 0) first = "first at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  return count ? std::to_string(count) + " pixels differ, " + first : "";
}
}  // namespace

// Pictures shown at another size than their own (panels in nine slices, stretched
// pictures, downloaded pixels) are drawn once at that size and kept: later frames must
// show exactly what a renderer drawing them afresh shows, after every change a screen
// makes: a new size or position, a tint, another picture at the same address.
TEST(RendererTest, PicturesKeptAtTheirShownSizeFollowEveryChange) {
  constexpr int kW = 540, kH = 960;
  CanvasScene s;
  Image* panel = Place<Image>(*s.canvas, "panel", {0.3f, 420.7f}, {777, 333});
  panel->sprite = engine::AssetSprite("ui/panel.png");
  Image* logo = Place<Image>(*s.canvas, "logo", {-11.5f, -100.2f}, {333, 177});
  logo->sprite = engine::AssetSprite("ui/logo.png");
  // A downloaded picture's pixels, at one address for two pictures in turn (as the
  // allocator hands a freed picture's memory to the next one).
  engine::Picture slot;
  slot.width = 2;
  slot.height = 1;
  slot.rgba = {255, 0, 0, 255, 255, 255, 255, 255};
  auto at = [&slot] { return std::shared_ptr<const engine::Picture>(&slot, [](const engine::Picture*) {}); };
  Image* downloaded = Place<Image>(*s.canvas, "downloaded", {0, -600}, {300, 150});
  downloaded->sprite = at();

  Surface kept(kW, kH);
  kept.Draw(s);
  {
    Surface fresh(kW, kH);
    fresh.Draw(s);
    EXPECT_EQ(Differences(kept, fresh, kW, kH), "") << "the first frame";
  }
  kept.Draw(s);
  {
    Surface fresh(kW, kH);
    fresh.Draw(s);
    EXPECT_EQ(Differences(kept, fresh, kW, kH), "") << "a frame drawn from the kept copies";
  }

  panel->size = {601, 250};
  panel->localPosition.x += 0.4f;
  logo->color = {1, 0, 0, 0.5f};
  downloaded->sprite = nullptr;
  slot.rgba = {0, 200, 0, 255, 255, 255, 255, 255};
  downloaded->sprite = at();
  kept.Draw(s);
  Surface fresh(kW, kH);
  fresh.Draw(s);
  EXPECT_EQ(Differences(kept, fresh, kW, kH), "") << "after the changes";
  EXPECT_TRUE(Near(kept.AtCanvas({-130, -600}), {0, 200, 0})) << "the new picture, not the old one";
}

// A frame whose start is drawn as the frames before drew it is copied from one merged
// picture of those layers; only what follows is drawn again. Every frame must still show
// exactly what a renderer drawing it afresh shows, whatever part of the list changes:
// the last layer, the first, one in the middle, a clip, a layer gone, or another
// picture at the address of one merged before.
TEST(RendererTest, MergedLayersShowEveryChangeAsAFreshDrawingDoes) {
  constexpr int kW = 540, kH = 960;
  CanvasScene s;
  Image* back = Block(*s.canvas, {0, 0}, {1080, 1920}, {0.2f, 0.5f, 0.3f, 1});
  Image* panel = Place<Image>(*s.canvas, "panel", {0, 300}, {900, 700});
  panel->sprite = engine::AssetSprite("ui/panel.png");
  panel->color = {1, 1, 1, 0.8f};
  Image* shade = Block(*s.canvas, {-100, 200}, {500, 300}, {0, 0, 0, 0.4f});
  auto* view = Place<engine::ScrollView>(*s.canvas, "list", {0, -400}, {600, 300});
  Image* row = Block(*view, {0, 0}, {500, 200}, {0.9f, 0.2f, 0.1f, 0.7f});
  auto* title = Place<engine::Text>(*s.canvas, "title", {0, 700}, {900, 200});
  title->text = "Shop";
  title->fontSize = 90;
  title->color = {1, 1, 1, 1};
  engine::Picture slot;
  slot.width = 2;
  slot.height = 1;
  slot.rgba = {255, 0, 0, 255, 255, 255, 255, 255};
  auto at = [&slot] { return std::shared_ptr<const engine::Picture>(&slot, [](const engine::Picture*) {}); };
  Image* downloaded = Place<Image>(*s.canvas, "downloaded", {200, -800}, {300, 150});
  downloaded->sprite = at();

  Surface kept(kW, kH);
  // Some frames after each change, so the unchanged start is merged again.
  auto check = [&](const std::string& what) {
    for (int frame = 0; frame < 4; ++frame) {
      kept.Draw(s);
      Surface fresh(kW, kH);
      fresh.Draw(s);
      EXPECT_EQ(Differences(kept, fresh, kW, kH), "") << what << ", frame " << frame;
    }
  };
  check("the first frames");
  title->text = "Shop 2";
  check("the last layer changed");
  back->color = {0.5f, 0.1f, 0.1f, 1};
  check("the first layer changed");
  shade->color = {0, 0, 1, 0.3f};
  check("a middle layer changed");
  row->localPosition = {40, 120};
  check("a clipped layer moved");
  view->size = {300, 300};
  check("a clip narrowed over a layer that stayed");
  panel->SetActive(false);
  check("a layer gone");
  downloaded->sprite = nullptr;
  kept.Draw(s);
  slot.rgba = {0, 200, 0, 255, 255, 255, 255, 255};
  downloaded->sprite = at();
  check("another picture at a merged picture's address");
  EXPECT_TRUE(Near(kept.AtCanvas({125, -800}), {0, 200, 0})) << "the new picture, not the old one";
}
