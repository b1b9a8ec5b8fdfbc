// The recycling list: only rows in view (and the margin) exist as nodes, each bound by
// index when it comes into view, reused as the list scrolls, and kept within the data
// when the data changes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/RecyclingList.h"
#include "engine/Templates.h"

namespace {
using engine::PullDirection;
using engine::RecyclingList;

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

struct RecyclingListTest : ::testing::Test, ManualEngine {
  RecyclingList* list = nullptr;
  std::vector<int> filled;  // every bind, in order
  std::vector<PullDirection> pulls;

  void SetUp() override {
    list = Root().AddChild<RecyclingList>("list");
    list->size = {1000, 1000};
    list->rowHeight = 250;  // four rows in view
    list->margin = 1;
    list->onFill = [this](int index, engine::Node& row) {
      filled.push_back(index);
      row.name = "row" + std::to_string(index);
    };
    list->onPull.Add([this](PullDirection d) { pulls.push_back(d); });
  }
  // Scroll so that the top of the view is `offset` units below the list's top.
  void ScrollTo(float offset) {
    const float range = list->TotalHeight() - list->size.y;
    list->SetNormalizedPosition({0, 1 - offset / range});
  }
};
}  // namespace

TEST_F(RecyclingListTest, OnlyTheRowsInViewAndTheMarginAreMadeAndBound) {
  struct Case {
    int count;
    std::vector<int> bound;
  };
  const Case cases[] = {{0, {}}, {1, {0}}, {500, Range(0, 4)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    filled.clear();
    list->Init(k.count);
    EXPECT_EQ(list->BoundIndices(), k.bound);
    EXPECT_EQ(filled, k.bound) << "each row in view bound once, nothing else";
    EXPECT_EQ(list->TotalHeight(), 250.0f * k.count);
    for (int i : k.bound) {
      ASSERT_NE(list->RowNode(i), nullptr);
      EXPECT_EQ(list->RowNode(i)->name, "row" + std::to_string(i));
      EXPECT_FLOAT_EQ(list->RowNode(i)->localPosition.y, -(250.0f * i + 125));
    }
  }
  EXPECT_LE(list->RowNodes(), 5u) << "rows of earlier counts are reused";
}

TEST_F(RecyclingListTest, ScrollingBindsRowsAsTheyComeIntoViewAndReusesTheirNodes) {
  list->Init(500);
  filled.clear();
  ScrollTo(250);  // one row down: row 5 comes into the margin, row 0 stays in it
  EXPECT_EQ(list->BoundIndices(), Range(0, 5));
  EXPECT_EQ(filled, std::vector<int>{5});
  ScrollTo(10000);  // rows 40 to 43 in view
  EXPECT_EQ(list->BoundIndices(), Range(39, 44));
  EXPECT_EQ(list->RowNode(41)->name, "row41");
  // All the way down, a row at a time: the nodes made at the start carry every row.
  for (float at = 10000; at <= list->TotalHeight() - 1000; at += 250) ScrollTo(at);
  EXPECT_EQ(list->BoundIndices(), Range(495, 499));
  EXPECT_LE(list->RowNodes(), 7u);
  EXPECT_FLOAT_EQ(list->Content()->localPosition.y, 500 + (list->TotalHeight() - 1000));
}

TEST_F(RecyclingListTest, AShrinkingListWhileScrolledDownIsBroughtBackToItsNewEnd) {
  list->Init(500);
  ScrollTo(100000);
  filled.clear();
  list->SetCount(10);  // 2500 units: the furthest scroll is 1500
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 1500);
  EXPECT_EQ(list->BoundIndices(), Range(5, 9));
  EXPECT_EQ(filled, Range(5, 9)) << "the rows in view are bound again from the new data";
  list->SetCount(2);  // shorter than the view
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 0);
  EXPECT_EQ(list->BoundIndices(), Range(0, 1));
  list->SetCount(0);
  EXPECT_TRUE(list->BoundIndices().empty());
  for (int i : filled) EXPECT_LT(i, 10);
}

TEST_F(RecyclingListTest, APullPastAnEndIsReportedOncePerPullAndAppendingKeepsTheView) {
  list->Init(10);
  list->SetNormalizedPosition({0, 1.2f});
  EXPECT_EQ(pulls, std::vector<PullDirection>{PullDirection::Top});
  ScrollTo(1500);  // the bottom
  EXPECT_EQ(pulls.size(), 1u) << "reaching the end is no pull";
  list->SetNormalizedPosition({0, -0.1f});
  list->SetNormalizedPosition({0, -0.1f});
  ASSERT_EQ(pulls.size(), 2u) << "one pull however long the drag goes on";
  EXPECT_EQ(pulls.back(), PullDirection::Bottom);
  filled.clear();
  list->AppendRows(20, 10, PullDirection::Bottom);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 1500) << "the rows in view stay where they were";
  EXPECT_EQ(list->BoundIndices(), Range(5, 10));
  EXPECT_EQ(filled, std::vector<int>{10});
  ScrollTo(4000);
  list->SetNormalizedPosition({0, -0.1f});
  EXPECT_EQ(pulls.size(), 3u) << "the next page's pull counts";
  list->AppendRows(25, 5, PullDirection::Top);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), 4000 + 5 * 250) << "rows put before the first push the view down";
  EXPECT_EQ(list->RowNode(list->BoundIndices().front())->name, "row" + std::to_string(list->BoundIndices().front()));
}

TEST_F(RecyclingListTest, RecycleAllUnbindsAndRowsDestroyedByOthersAreMadeAgain) {
  list->Init(100);
  list->RecycleAll();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_TRUE(list->BoundIndices().empty());
  EXPECT_EQ(list->RowNodes(), 5u) << "the nodes wait for reuse";
  auto children = list->Content()->Children();  // a screen clearing its container
  for (auto& c : children) c->Destroy();
  Frame();
  list->Init(3);
  EXPECT_EQ(list->BoundIndices(), Range(0, 2));
  ASSERT_NE(list->RowNode(2), nullptr);
  EXPECT_EQ(list->RowNode(2)->name, "row2");
}

TEST_F(RecyclingListTest, RowHeightsMayDifferAndDataCanNameTheList) {
  list->onHeight = [](int index) { return index % 2 == 0 ? 100.0f : 400.0f; };
  list->Init(100);  // 0-100, 100-500, 500-600, 600-1000, 1000-1100: rows 0..3 in view
  EXPECT_EQ(list->BoundIndices(), Range(0, 4));
  EXPECT_FLOAT_EQ(list->TotalHeight(), 50 * 500.0f);
  ScrollTo(550);  // 550-1550: rows 2 (500-600) to 6 (1500-1600) in view
  EXPECT_EQ(list->BoundIndices(), Range(1, 7));

  std::string error;
  engine::Node* built = engine::Templates::BuildFromText(
      R"({"type":"RecyclingList","name":"notificationScroll","size":[1000,1500],"rowHeight":250,"margin":3})",
      Root(), &error);
  auto* fromData = dynamic_cast<RecyclingList*>(built);
  ASSERT_NE(fromData, nullptr) << error;
  EXPECT_EQ(fromData->rowHeight, 250);
  EXPECT_EQ(fromData->margin, 3);
  fromData->Init(25);
  EXPECT_EQ(fromData->BoundIndices(), Range(0, 8));
}
