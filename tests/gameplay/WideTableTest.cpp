// A window turned in the middle of a trick: the card lying on the table goes where the
// other layout puts the table's mark, and back.
#include <gtest/gtest.h>

#include <cmath>

#include "Fixture.h"
#include "gameplay/Card.h"
#include "shell/CanvasShape.h"

namespace {

using gptest::MatchFixture;

class WideTable : public MatchFixture {
 protected:
  void TearDown() override {
    shell::SetCanvasShape(shell::CanvasShape::Portrait);
    MatchFixture::TearDown();
  }
};

bool Near(engine::Vec2 a, engine::Vec2 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }

TEST_F(WideTable, ACardOnTheTableFollowsItsMarkWhenTheWindowTurns) {
  LoadGame();
  ASSERT_TRUE(RunUntil([&] { return BidQuestionShown(); }));
  AnswerBid(false);
  Step();
  ASSERT_TRUE(RunUntil([&] { return Tm().IsMyTurn; }, 30));
  Card* card = Gm().playerCards.front();
  engine::Node* node = card->GetNode();
  card->cardSprite->Tap();
  ASSERT_TRUE(RunUntil([&] { return node->Parent() == Gm().table.Get(); }, 5, 0.02));
  const auto mark = [&] { return Gm().myCardPosition->WorldPosition(); };
  const engine::Vec2 phone = mark();
  ASSERT_TRUE(Near(node->WorldPosition(), phone));

  shell::SetCanvasShape(shell::CanvasShape::Landscape);
  ASSERT_FALSE(Near(mark(), phone)) << "the wide layout moves the mark";
  EXPECT_TRUE(Near(node->WorldPosition(), mark()));
  shell::SetCanvasShape(shell::CanvasShape::Portrait);
  EXPECT_TRUE(Near(node->WorldPosition(), phone));
}

}  // namespace
