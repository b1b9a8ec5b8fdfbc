// Pointer and keyboard routing of the desktop front end, on canvas coordinates, without SDL.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/Input.h"
#include "app/RendererLayout.h"
#include "engine/Templates.h"
#include "menus/MenuFixture.h"
#include "shell/TextWidgets.h"

using engine::Button;
using engine::Node;
using engine::Vec2;

TEST(CanvasViewTest, LetterboxKeepsTheAspectAndMapsBothWays) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
    float canvasW, canvasH;  // a window wider than tall has the wide canvas
  } cases[] = {
      {540, 960, 0.5f, 0, 0, 1080, 1920},      // the phone-shaped window
      {960, 960, 0.5f, 210, 0, 1080, 1920},    // square: still the phone's, bars left and right
      {540, 1200, 0.5f, 0, 120, 1080, 1920},   // taller: bars above and below
      {1080, 1920, 1.0f, 0, 0, 1080, 1920},
      {1280, 720, 2.0f / 3, 0, 0, 1920, 1080},  // wide: the wide canvas fills it
      {1000, 960, 1000.0f / 1920, 0, (960 - 1080 * 1000.0f / 1920) / 2, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    app::CanvasView v = app::CanvasView::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(v.scale, c.scale);
    EXPECT_NEAR(v.offsetX, c.offsetX, 1e-3);
    EXPECT_NEAR(v.offsetY, c.offsetY, 1e-3);
    EXPECT_EQ(v.canvasWidth, c.canvasW);
    EXPECT_EQ(v.canvasHeight, c.canvasH);
    // The canvas centre is the output centre; y grows upwards on the canvas.
    Vec2 centre = v.ToCanvas(c.w / 2.0f, c.h / 2.0f);
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);
    Vec2 topLeft = v.ToCanvas(v.offsetX, v.offsetY);
    EXPECT_NEAR(topLeft.x, -c.canvasW / 2, 1e-3);
    EXPECT_NEAR(topLeft.y, c.canvasH / 2, 1e-3);
    EXPECT_NEAR(v.ScreenX(300), v.offsetX + (300 + c.canvasW / 2) * v.scale, 1e-3);
    EXPECT_NEAR(v.ScreenY(-c.canvasH / 2), v.offsetY + c.canvasH * v.scale, 1e-3);
  }
}

TEST(HitTestTest, TopmostActiveTakerOrBlockerWins) {
  CanvasScene s;
  auto* low = Place<Button>(*s.canvas, "low", {0, 0}, {400, 200});
  auto* high = Place<Button>(*s.canvas, "high", {100, 0}, {400, 200});  // later sibling: on top
  auto* hidden = Place<Button>(*s.canvas, "hidden", {-100, 0}, {100, 100});
  hidden->SetActive(false);
  auto* parent = Place<Node>(*s.canvas, "scaled", {0, -600}, {0, 0});
  parent->localScale = {2, 2};
  auto* inScaled = Place<Button>(*parent, "inScaled", {50, 0}, {100, 100});  // 0..200 on the canvas
  auto* label = Place<engine::Text>(*high, "label", {0, 0}, {400, 200});  // texts do not block
  (void)label;
  Node* popupCanvas = s.AddCanvas("Popup", 100);
  popupCanvas->SetActive(false);
  auto* blocker = Place<engine::Image>(*popupCanvas, "blocker", {0, 0}, {1080, 1920});
  blocker->raycastTarget = true;

  struct Case {
    const char* what;
    Vec2 at;
    Node* expected;
  } cases[] = {
      {"overlap goes to the later sibling", {0, 0}, high},
      {"only the lower one", {-180, 0}, low},
      {"an inactive node is passed over", {-120, 0}, low},
      {"nothing there", {0, 500}, nullptr},
      {"scaled parent: inside", {190, -690}, inScaled},
      {"scaled parent: outside", {250, -600}, nullptr},
  };
  auto roots = s.eng.RenderRoots();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::HitTest(roots, c.at).node, c.expected);
  }
  // A raised blocker (a popup's dimmed backdrop) swallows what is under it.
  popupCanvas->SetActive(true);
  EXPECT_EQ(app::HitTest(s.eng.RenderRoots(), {0, 0}).node, blocker);
}

TEST(HitTestTest, ScrollViewClipsItsRows) {
  CanvasScene s;
  auto* view = Place<engine::ScrollView>(*s.canvas, "list", {0, 0}, {600, 400});
  auto* inside = Place<Button>(*view->Content(), "row0", {0, 100}, {600, 100});
  auto* clipped = Place<Button>(*view->Content(), "row9", {0, -500}, {600, 100});
  (void)clipped;
  auto roots = s.eng.RenderRoots();
  app::Hit in = app::HitTest(roots, {0, 100});
  EXPECT_EQ(in.node, inside);
  EXPECT_EQ(in.scroll, view);
  // The row lies outside the view: it is neither seen nor tapped.
  EXPECT_EQ(app::HitTest(roots, {0, -500}).node, nullptr);
  // An empty part of the list still reports the list for dragging.
  app::Hit empty = app::HitTest(roots, {0, -150});
  EXPECT_EQ(empty.node, nullptr);
  EXPECT_EQ(empty.scroll, view);
}

struct RouterTest : ::testing::Test {
  CanvasScene s;
  app::InputRouter router{s.eng};
  void Tap(Vec2 p) {
    router.PointerDown(p);
    router.PointerUp(p);
    s.Frame();
  }
};

TEST_F(RouterTest, TapReachesTheButtonOnTheNextStepAndReleaseAwayCancels) {
  auto* b = Place<Button>(*s.canvas, "ok", {0, 0}, {300, 120});
  auto* off = Place<Button>(*s.canvas, "off", {0, 400}, {300, 120});
  off->interactable = false;
  auto* under = Place<Button>(*s.canvas, "under", {0, 400}, {300, 120});
  under->SetAsFirstSibling();  // drawn below the disabled one
  int clicks = 0, offClicks = 0, underClicks = 0;
  b->onClick.Add([&] { ++clicks; });
  off->onClick.Add([&] { ++offClicks; });
  under->onClick.Add([&] { ++underClicks; });

  router.PointerDown({10, 10});
  EXPECT_TRUE(b->pressed);  // the pressed look shows at once
  router.PointerUp({10, 10});
  EXPECT_FALSE(b->pressed);
  EXPECT_EQ(clicks, 0);  // delivered with the step's input
  s.Frame();
  EXPECT_EQ(clicks, 1);

  router.PointerDown({10, 10});
  router.PointerMove({400, 10});
  router.PointerUp({400, 10});  // released off the button
  s.Frame();
  EXPECT_EQ(clicks, 1);

  // A disabled button shows no press, does nothing, and still covers what is beneath.
  router.PointerDown({0, 400});
  EXPECT_FALSE(off->pressed);
  router.PointerUp({0, 400});
  s.Frame();
  EXPECT_EQ(offClicks, 0);
  EXPECT_EQ(underClicks, 0);
}

TEST_F(RouterTest, TapOnANodeDestroyedBeforeTheStepIsDropped) {
  auto* b = Place<Button>(*s.canvas, "gone", {0, 0}, {300, 120});
  int clicks = 0;
  b->onClick.Add([&] { ++clicks; });
  router.PointerDown({0, 0});
  router.PointerUp({0, 0});
  b->Destroy();
  s.Frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(RouterTest, DragScrollsTheListAndDoesNotTapTheRowUnderIt) {
  auto* view = Place<engine::ScrollView>(*s.canvas, "list", {0, 0}, {600, 400});
  std::vector<Button*> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(Place<Button>(*view->Content(), "row", {0, -50.0f - 100 * i}, {600, 100}));
  int clicks = 0;
  for (auto* r : rows) r->onClick.Add([&] { ++clicks; });
  app::ApplyLayouts(s.eng.RenderRoots());
  // Top aligned: the first row's top meets the view's top.
  EXPECT_FLOAT_EQ(rows[0]->PixelCentre().y, 150);
  EXPECT_FLOAT_EQ(app::ScrollRange(*view).y, 600);

  router.PointerDown({0, 0});
  router.PointerMove({0, 100});
  router.PointerMove({0, 300});
  router.PointerUp({0, 300});
  s.Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(view->normalizedPosition.y, 0.5f, 1e-4);  // 300 of 600 pixels
  app::ApplyLayouts(s.eng.RenderRoots());
  EXPECT_FLOAT_EQ(rows[0]->PixelCentre().y, 450);

  // The wheel scrolls back up, and never past the top.
  router.Wheel({0, 0}, 10);
  s.Frame();
  EXPECT_FLOAT_EQ(view->normalizedPosition.y, 1);
}

// The shop's rows, as their templates build them: a row wider than its view starts with its
// first item at the view's left edge, and a sideways drag scrolls it.
TEST_F(RouterTest, ShopRowsStartAtTheirFirstItemAndScrollSideways) {
  shell::RegisterTemplateComponents();
  for (const char* holder : {"UI/SkinsDataHolder", "UI/CardDecksDataHolder"}) {
    SCOPED_TRACE(holder);
    Node* row = engine::Templates::Instantiate(holder, *s.canvas);
    ASSERT_NE(row, nullptr);
    auto* view = dynamic_cast<engine::ScrollView*>(row->Find("Items"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->horizontal);
    EXPECT_FALSE(view->vertical);
    auto* content = dynamic_cast<engine::HorizontalLayout*>(view->Find("Content"));
    ASSERT_NE(content, nullptr);
    for (int i = 0; i < 4; ++i)
      engine::Templates::Instantiate(std::string(holder) == "UI/SkinsDataHolder" ? "UI/SkinPack" : "UI/CardDeck", *content);
    content->Apply();
    app::ApplyLayouts(s.eng.RenderRoots());
    const Node* first = content->Children().front().get();
    const float viewLeft = view->PixelCentre().x - view->PixelSize().x / 2;
    EXPECT_NEAR(first->PixelCentre().x - first->PixelSize().x / 2, viewLeft + content->paddingLeft, 0.5f);
    EXPECT_GT(app::ScrollRange(*view).x, 0);

    const Vec2 at = view->PixelCentre();
    router.PointerDown(at);
    router.PointerMove({at.x - 300, at.y});
    router.PointerUp({at.x - 300, at.y});
    s.Frame();
    EXPECT_GT(view->normalizedPosition.x, 0);
    EXPECT_FLOAT_EQ(view->normalizedPosition.y, 1);
    row->Destroy();
    s.Frame();
  }
}

TEST_F(RouterTest, SliderFollowsThePointer) {
  auto* sl = Place<engine::Slider>(*s.canvas, "volume", {0, 0}, {400, 60});
  sl->minValue = 0;
  sl->maxValue = 10;
  std::vector<float> heard;
  sl->onValueChanged.Add([&](float v) { heard.push_back(v); });
  router.PointerDown({-100, 0});  // a quarter of the way
  router.PointerMove({1000, 0});  // far past the end
  router.PointerUp({1000, 0});
  s.Frame();
  ASSERT_FALSE(heard.empty());
  EXPECT_FLOAT_EQ(heard.front(), 2.5f);
  EXPECT_FLOAT_EQ(sl->Value(), 10);
}

TEST_F(RouterTest, TypingGoesToTheFocusedFieldAndATapElsewhereEndsTheEdit) {
  auto* field = Place<engine::InputField>(*s.canvas, "email", {0, 200}, {600, 100});
  field->characterLimit = 5;
  auto* other = Place<Button>(*s.canvas, "other", {0, -400}, {300, 120});
  std::vector<std::string> ended;
  field->onEndEdit.Add([&](const std::string& t) { ended.push_back(t); });

  router.TextInput("ignored");  // nothing is focused yet
  Tap({0, 200});
  ASSERT_TRUE(field->focused);
  EXPECT_TRUE(router.WantsTextInput());
  router.TextInput("ab");
  router.TextInput("\xC3\xA9xyz");  // é counts as one character of the limit
  router.Backspace();
  s.Frame();
  EXPECT_EQ(field->GetText(), "ab\xC3\xA9x");

  Tap({0, -400});
  EXPECT_FALSE(field->focused);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], "ab\xC3\xA9x");
  EXPECT_FALSE(router.WantsTextInput());

  Tap({0, 200});
  router.Enter();
  s.Frame();
  EXPECT_FALSE(field->focused);
  EXPECT_EQ(ended.size(), 2u);
  (void)other;
}

TEST_F(RouterTest, DropdownOpensPicksAnOptionAndClosesOnATapBeside) {
  auto* dd = Place<engine::Dropdown>(*s.canvas, "month", {0, 500}, {500, 100});
  dd->SetOptions({"Jan", "Feb", "Mar", "Apr"});
  auto* beneath = Place<Button>(*s.canvas, "beneath", {0, 200}, {500, 100});
  beneath->SetAsFirstSibling();
  int value = -1, beneathClicks = 0;
  dd->onValueChanged.Add([&](int v) { value = v; });
  beneath->onClick.Add([&] { ++beneathClicks; });

  Tap({0, 500});
  ASSERT_TRUE(dd->expanded);
  app::DropdownList list = app::LayoutDropdownList(*dd, router.DropdownFirstRow(*dd));
  ASSERT_EQ(list.visibleRows, 4);
  // Rows hang below the box, one box-height each; the third lies over the button.
  app::CanvasRect row2 = list.Row(2);
  EXPECT_FLOAT_EQ(row2.top, 450 - 200);
  Tap({0, (row2.top + row2.bottom) / 2});
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(dd->expanded);
  EXPECT_EQ(beneathClicks, 0);

  Tap({0, 500});
  ASSERT_TRUE(dd->expanded);
  Tap({400, -800});  // beside the list: closes it and goes nowhere else
  EXPECT_FALSE(dd->expanded);
  EXPECT_EQ(value, 2);
}

// A long list (the years, the countries) follows a drag as a phone's does; the drag picks
// nothing, and a tap afterwards picks the row now under it.
TEST_F(RouterTest, DropdownListScrollsByDraggingAndTheReleasePicksNothing) {
  auto* dd = Place<engine::Dropdown>(*s.canvas, "year", {0, 700}, {500, 100});
  std::vector<std::string> years;
  for (int y = 2013; y >= 1950; --y) years.push_back(std::to_string(y));
  dd->SetOptions(years);
  int picks = 0;
  dd->onValueChanged.Add([&](int) { ++picks; });
  Tap({0, 700});
  ASSERT_TRUE(dd->expanded);
  app::DropdownList before = app::LayoutDropdownList(*dd, router.DropdownFirstRow(*dd));
  ASSERT_EQ(before.firstRow, 0);
  ASSERT_LT(before.visibleRows, static_cast<int>(years.size()));
  const float row = before.rowHeight;
  const Vec2 from{0, before.frame.top - row * 4.5f};
  router.PointerDown(from);
  for (int i = 1; i <= 6; ++i) router.PointerMove({0, from.y + row * 0.5f * i});  // three rows up
  router.PointerUp({0, from.y + row * 3});
  s.Frame();
  EXPECT_EQ(picks, 0) << "a drag is no choice";
  EXPECT_TRUE(dd->expanded);
  EXPECT_EQ(router.DropdownFirstRow(*dd), 3);
  // Dragged far down, it stops at its first row; a tap then picks the row drawn there.
  router.PointerDown(from);
  router.PointerMove({0, from.y - row * 20});
  router.PointerUp({0, from.y - row * 20});
  EXPECT_EQ(router.DropdownFirstRow(*dd), 0);
  router.PointerDown(from);
  router.PointerMove({0, from.y + row * 2});
  router.PointerUp({0, from.y + row * 2});
  app::DropdownList now = app::LayoutDropdownList(*dd, router.DropdownFirstRow(*dd));
  ASSERT_EQ(now.firstRow, 2);
  app::CanvasRect r = now.Row(5);
  Tap({0, (r.top + r.bottom) / 2});
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(dd->Value(), 5);
  EXPECT_EQ(dd->Caption(), "2008");
}

TEST_F(RouterTest, DropdownNearTheBottomOpensUpwards) {
  auto* dd = Place<engine::Dropdown>(*s.canvas, "country", {0, -850}, {500, 100});
  dd->SetOptions({"A", "B", "C"});
  dd->expanded = true;
  app::DropdownList list = app::LayoutDropdownList(*dd, 0);
  EXPECT_EQ(list.visibleRows, 3);
  EXPECT_FLOAT_EQ(list.frame.bottom, -800);
  EXPECT_GT(list.frame.top, list.frame.bottom);
}

TEST_F(RouterTest, BackTapsTheBackKeyOfTheTopmostVisibleScreen) {
  auto* home = Place<Node>(*s.canvas, "Home", {0, 0}, {1080, 1920});
  home->screen = "Home";
  auto* homeBack = Place<Button>(*home, "back", {-400, 800}, {100, 100});
  homeBack->key = "back";
  auto* profile = Place<Node>(*s.canvas, "Profile", {0, 0}, {1080, 1920});
  profile->screen = "Profile";
  auto* staleBack = Place<Button>(*profile, "oldBack", {-400, 800}, {100, 100});
  staleBack->key = "back";
  staleBack->SetActive(false);
  auto* profileBack = Place<Button>(*profile, "back", {-400, 800}, {100, 100});
  profileBack->key = "back";
  int homeBacks = 0, profileBacks = 0;
  homeBack->onClick.Add([&] { ++homeBacks; });
  profileBack->onClick.Add([&] { ++profileBacks; });

  router.Back();
  s.Frame();
  EXPECT_EQ(profileBacks, 1);  // the later screen is on top; its inactive back is skipped
  EXPECT_EQ(homeBacks, 0);

  profile->SetActive(false);
  router.Back();
  s.Frame();
  EXPECT_EQ(homeBacks, 1);

  // A popup on top without a back key takes the back button for itself: nothing happens.
  Node* popup = s.AddCanvas("Popup", 100);
  popup->screen = "UniversalPopup";
  Place<engine::Image>(*popup, "Panel", {0, 0}, {800, 400});
  router.Back();
  s.Frame();
  EXPECT_EQ(homeBacks, 1);
}

TEST_F(RouterTest, EnterSubmitsTheFormInFrontAndTheToolsPanelHidesNoScreen) {
  auto* login = Place<Node>(*s.canvas, "Login", {0, 0}, {1080, 1920});
  login->screen = "Login";
  auto* field = Place<engine::InputField>(*login, "email", {0, 200}, {600, 100});
  auto* submit = Place<Button>(*login, "login", {0, -200}, {400, 120});
  submit->tag = "submit";
  auto* back = Place<Button>(*login, "back", {-400, 800}, {100, 100});
  back->key = "back";
  int submits = 0, backs = 0;
  submit->onClick.Add([&] { ++submits; });
  back->onClick.Add([&] { ++backs; });
  // The developer panel is drawn above every screen.
  Node* tools = s.AddCanvas("Tools", 90);
  tools->screen = "DeveloperHelper";
  tools->tag = "tools";

  Tap({0, 200});
  ASSERT_TRUE(field->focused);
  router.Enter();
  s.Frame();
  EXPECT_FALSE(field->focused);
  EXPECT_EQ(submits, 1);
  router.Enter();  // nothing focused: still the form's button
  s.Frame();
  EXPECT_EQ(submits, 2);
  router.Back();
  s.Frame();
  EXPECT_EQ(backs, 1);

  // A popup in front has no submit button of its own here: Enter sends nothing again.
  Node* popup = s.AddCanvas("Popup", 100);
  popup->screen = "UniversalPopup";
  Place<engine::Image>(*popup, "Panel", {0, 0}, {800, 400});
  router.Enter();
  s.Frame();
  EXPECT_EQ(submits, 2);
}

// Escape on the real menu scene: every panel that has a close button, opened over its
// screen, is closed by Escape through that button, whatever lies around or beneath it.
struct MenuBack : MenuSceneFixture {
  std::unique_ptr<app::InputRouter> router;
  void SetUp() override {
    MenuSceneFixture::SetUp();
    router = std::make_unique<app::InputRouter>(*eng);
  }
};

TEST_F(MenuBack, EscapeClosesEveryPanelThatHasACloseButtonOnEveryScreen) {
  int checked = 0;
  for (const std::string& name : ui->registry.ScreenNames()) {
    Node* screen = ui->registry.Screen(name);
    ASSERT_NE(screen, nullptr) << name;
    std::vector<Button*> closes;
    auto collect = [&](auto&& self, Node& n) -> void {
      if (auto* b = dynamic_cast<Button*>(&n); b && n.key == "close") closes.push_back(b);
      for (auto& c : n.Children()) self(self, *c);
    };
    collect(collect, *screen);
    for (Button* close : closes) {
      SCOPED_TRACE(name + "/" + close->name);
      // The screen the player is on: the outermost named screen around the panel.
      std::string outer = name;
      for (Node* p = screen->Parent(); p; p = p->Parent())
        if (!p->screen.empty()) outer = p->screen;
      ui->ActivatePanel(outer);
      Frames();
      for (Node* p = close; p; p = p->Parent()) p->SetActive(true);
      // A loading screen over everything takes every key; here nothing is loading.
      HelperUtil::HideSecondaryLoading();
      HelperUtil::HideLoading();
      Frames();
      ASSERT_TRUE(close->ActiveInHierarchy());
      int tapped = 0;
      close->onClick.Add([&] { ++tapped; });
      router->Back();
      Frames();
      EXPECT_EQ(tapped, 1) << "Escape takes the panel's own close button";
      EXPECT_FALSE(close->ActiveInHierarchy()) << "and the panel is closed";
      ++checked;
    }
  }
  EXPECT_GE(checked, 4) << "the settings, head-to-head, referral and picture panels at least";
}
