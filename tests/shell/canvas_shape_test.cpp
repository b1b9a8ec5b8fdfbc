// Screens laid out for the phone turn to a wide window and back: anchored and covering
// nodes follow the canvas's edges, a node's own wide layout replaces its fields, and the
// way back gives the phone layout bit for bit, with what code did in between kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Templates.h"
#include "engine/Widgets.h"
#include "shell/CanvasShape.h"

namespace {

using shell::CanvasShape;

constexpr const char* kScreen = R"({
  "type": "Node", "name": "Screen", "ppu": 1, "size": [1080, 1920], "children": [
    {"type": "Image", "name": "Backdrop", "size": [1080, 1920]},
    {"type": "Image", "name": "TitleBar", "pos": [0, 865], "size": [1080, 190], "anchor": "top"},
    {"type": "Button", "name": "Back", "pos": [-460, 875], "size": [110, 110], "anchor": "topLeft"},
    {"type": "Button", "name": "Search", "pos": [460, 875], "size": [110, 110], "anchor": "topRight"},
    {"type": "Text", "name": "Label", "pos": [0, 100], "size": [600, 80], "fontSize": 40,
     "landscape": {"pos": [400, 0], "size": [700, 90], "fontSize": 48}},
    {"type": "HorizontalLayout", "name": "Bar", "pos": [0, -860], "size": [1010, 150], "spacing": -10,
     "anchor": "bottom", "landscape": {"spacing": 20}},
    {"type": "Node", "name": "Panel", "size": [1080, 1920], "children": [
      {"type": "Image", "name": "Blocker", "size": [1080, 1920]},
      {"type": "Image", "name": "Box", "pos": [0, -300], "size": [800, 400], "anchor": "bottom"}
    ]},
    {"type": "Image", "name": "Plain", "pos": [100, 100], "size": [50, 50], "scale": [2, 2]}
  ]})";

struct Expect {
  const char* path;
  engine::Vec2 pos, size;
};

struct CanvasShapeTest : ::testing::Test {
  std::shared_ptr<engine::Node> root = engine::Node::CreateRoot("Canvas");
  engine::Node* screen = nullptr;
  void SetUp() override {
    shell::RegisterCanvasLayout();
    shell::SetCanvasShape(CanvasShape::Portrait);
    std::string error;
    screen = engine::Templates::BuildFromText(kScreen, *root, &error);
    ASSERT_NE(screen, nullptr) << error;
  }
  void TearDown() override { shell::SetCanvasShape(CanvasShape::Portrait); }
  engine::Node& At(const std::string& path) const {
    engine::Node* n = path.empty() ? screen : screen->Find(path);
    EXPECT_NE(n, nullptr) << path;
    return *n;
  }
};

TEST_F(CanvasShapeTest, AWideWindowMovesEachNodeAsItsDataSaysAndTheWayBackIsExact) {
  const Expect wide[] = {
      {"", {0, 0}, {1920, 1080}},                     // the canvas root's parent is the canvas
      {"Backdrop", {0, 0}, {1920, 1080}},             // covering its parent
      {"TitleBar", {0, 445}, {1920, 190}},            // top edge and full width
      {"Back", {-880, 455}, {110, 110}},              // the top left corner
      {"Search", {880, 455}, {110, 110}},
      {"Label", {400, 0}, {700, 90}},                 // its own wide layout
      {"Bar", {0, -440}, {1010, 150}},
      {"Panel/Blocker", {0, 0}, {1920, 1080}},        // inside a covering group
      {"Panel/Box", {0, 120}, {800, 400}},            // the bottom of a group that shrinks
      {"Plain", {100, 100}, {50, 50}},                // nothing asked: nothing moves
  };
  struct Kept {
    engine::Vec2 pos, size, scale;
  };
  std::vector<Kept> phone;
  for (const Expect& e : wide) phone.push_back({At(e.path).localPosition, At(e.path).size, At(e.path).localScale});

  shell::SetCanvasShape(CanvasShape::Landscape);
  for (const Expect& e : wide) {
    SCOPED_TRACE(e.path);
    EXPECT_EQ(At(e.path).localPosition, e.pos);
    EXPECT_EQ(At(e.path).size, e.size);
  }
  EXPECT_EQ(static_cast<engine::Text&>(At("Label")).fontSize, 48);
  EXPECT_EQ(static_cast<engine::HorizontalLayout&>(At("Bar")).spacing, 20);
  EXPECT_EQ(At("Plain").localScale, (engine::Vec2{2, 2}));

  // Turned twice more: the phone's layout exactly as built, the wide one as before.
  shell::SetCanvasShape(CanvasShape::Portrait);
  for (std::size_t i = 0; i < std::size(wide); ++i) {
    SCOPED_TRACE(wide[i].path);
    EXPECT_EQ(At(wide[i].path).localPosition, phone[i].pos);
    EXPECT_EQ(At(wide[i].path).size, phone[i].size);
    EXPECT_EQ(At(wide[i].path).localScale, phone[i].scale);
  }
  EXPECT_EQ(static_cast<engine::Text&>(At("Label")).fontSize, 40);
  EXPECT_EQ(static_cast<engine::HorizontalLayout&>(At("Bar")).spacing, -10);
  shell::SetCanvasShape(CanvasShape::Landscape);
  EXPECT_EQ(At("Back").localPosition, (engine::Vec2{-880, 455}));
}

TEST_F(CanvasShapeTest, WhatCodeDidToANodeIsKeptThroughATurn) {
  // A complaint line pushed the label down and a tween grew the button, on the phone.
  At("Label").localPosition.y -= 60;
  At("Back").localScale = {1.5f, 1.5f};
  shell::SetCanvasShape(CanvasShape::Landscape);
  EXPECT_EQ(At("Label").localPosition, (engine::Vec2{400, -60}));
  EXPECT_EQ(At("Back").localScale, (engine::Vec2{1.5f, 1.5f}));
  // Moved again on the wide window, then back to the phone.
  At("Label").localPosition.x += 10;
  shell::SetCanvasShape(CanvasShape::Portrait);
  EXPECT_EQ(At("Label").localPosition, (engine::Vec2{10, 40}));
  EXPECT_EQ(At("Back").localPosition, (engine::Vec2{-460, 875}));
}

TEST_F(CanvasShapeTest, ANodeBuiltOnAWideWindowTakesItsShapeAtTheNextFrame) {
  shell::SetCanvasShape(CanvasShape::Landscape);
  std::string error;
  engine::Node* later = engine::Templates::BuildFromText(kScreen, *root, &error);
  ASSERT_NE(later, nullptr) << error;
  // Built from its data, in the phone's layout, until the frame settles it.
  EXPECT_EQ(later->Find("Back")->localPosition, (engine::Vec2{-460, 875}));
  shell::SetCanvasShape(CanvasShape::Landscape);
  EXPECT_EQ(later->Find("Back")->localPosition, (engine::Vec2{-880, 455}));
  EXPECT_EQ(later->Find("Backdrop")->size, (engine::Vec2{1920, 1080}));
  // A node gone before the frame is passed over.
  engine::Node* gone = engine::Templates::BuildFromText(kScreen, *root, &error);
  ASSERT_NE(gone, nullptr);
  gone->Destroy();
  shell::SetCanvasShape(CanvasShape::Portrait);
  EXPECT_EQ(later->Find("Back")->localPosition, (engine::Vec2{-460, 875}));
}

TEST(CanvasShape, OnlyAWindowWiderThanTallIsWide) {
  EXPECT_EQ(shell::ShapeFor(540, 960), CanvasShape::Portrait);
  EXPECT_EQ(shell::ShapeFor(720, 720), CanvasShape::Portrait);
  EXPECT_EQ(shell::ShapeFor(1280, 720), CanvasShape::Landscape);
  EXPECT_EQ(shell::CanvasSize(CanvasShape::Landscape), (engine::Vec2{1920, 1080}));
  EXPECT_EQ(shell::CanvasSize(CanvasShape::Portrait), (engine::Vec2{1080, 1920}));
}

}  // namespace
