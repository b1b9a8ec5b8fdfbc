// The trick rule, the card record, and the computer opponent's choices on fixed hands.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Node.h"
#include "engine/Random.h"
#include "gameplay/AIHandler.h"
#include "gameplay/Card.h"
#include "gameplay/Rules.h"

namespace {
using gameplay::CardFace;
using gameplay::DecideTrick;
// Both sides are named from the player's seat. DecideTrick takes the player's card first and the
// opponent's second, so kMe as a result means the first card took the trick.
constexpr auto kMe = TurnHandler::myTurn;
constexpr auto kThem = TurnHandler::opponentTurn;

// Each row calls DecideTrick once. In the first seven rows the leader is the side that must lose,
// so a rule that simply favoured the leader would fail them; the lead decides only in the last two
// rows, where the suits differ and neither is trump.
TEST(TrickRule, DecidesFromSuitDominanceAndLead) {
  const CardSuite trump = CardSuite::spades;
  struct Case {
    const char* name;
    CardFace mine, theirs;
    TurnHandler leader, winner;
  };
  // A face is written as suit, points, value. Points are compared first: in the first row 10
  // points with value 1 beat 4 points with value 9. Value breaks a tie on points, 5 over 3 in the
  // third row. When both are equal the opponent wins, even though the player led.
  const Case cases[] = {
      {"same suit, more points wins", {CardSuite::hearts, 10, 1}, {CardSuite::hearts, 4, 9}, kThem, kMe},
      {"same suit, fewer points loses", {CardSuite::hearts, 3, 9}, {CardSuite::hearts, 4, 1}, kMe, kThem},
      {"same suit, equal points: higher value", {CardSuite::club, 0, 5}, {CardSuite::club, 0, 3}, kThem, kMe},
      {"same suit, equal points and value: opponent", {CardSuite::club, 0, 5}, {CardSuite::club, 0, 5}, kMe, kThem},
      {"two dominant cards compare as one suit", {trump, 2, 1}, {trump, 11, 1}, kMe, kThem},
      {"my dominant beats more points", {trump, 0, 1}, {CardSuite::hearts, 11, 9}, kThem, kMe},
      {"their dominant beats more points", {CardSuite::hearts, 11, 9}, {trump, 0, 1}, kMe, kThem},
      {"other suits: the leader wins (me)", {CardSuite::hearts, 0, 1}, {CardSuite::club, 11, 9}, kMe, kMe},
      {"other suits: the leader wins (them)", {CardSuite::hearts, 11, 9}, {CardSuite::club, 0, 1}, kThem, kThem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideTrick(c.mine, c.theirs, trump, c.leader), c.winner);
  }
}

// Only the first letter decides the suit, in upper or lower case. An unknown letter and an empty
// id both give none.
TEST(CardRecord, SuitFromFirstLetterInEitherCase) {
  const std::pair<const char*, CardSuite> cases[] = {
      {"hA", CardSuite::hearts}, {"H7", CardSuite::hearts}, {"dK", CardSuite::diamond}, {"C2", CardSuite::club},
      {"s3", CardSuite::spades}, {"xA", CardSuite::none},   {"", CardSuite::none},
  };
  for (auto [id, suit] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CardEssentials::GetCardSuite(id), suit);
  }
}

// With equal points, > is false both ways and < is true both ways, although a has value 9. So <
// here means "not greater", and the two operators are not mirror images when points tie.
TEST(CardRecord, ComparesPointsOnlyAndDimsByWholeAlpha) {
  auto root = engine::Node::CreateRoot();
  auto* image = root->AddChild<engine::Image>();
  image->key = "cardSprite";
  Card& a = *root->AddComponent<Card>();
  // The card is bound after the image has its key and place under the root; the alpha checks below
  // read that same image. Card b stays without a node because only its points are compared.
  a.Bind(*root);
  Card b;
  a.cardPoints = b.cardPoints = 4;
  a.cardValue = 9;
  EXPECT_FALSE(a > b);
  EXPECT_FALSE(b > a);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < a);

  // The argument runs from 0 to 255 and loses its fraction before the division: 175.9 gives
  // 175/255, not 176/255. Values outside the range are clamped, so 400 gives full alpha and -3
  // gives zero.
  a.ColorTiltCard(175.9f);
  EXPECT_FLOAT_EQ(image->color.a, 175.0f / 255.0f);
  a.ColorTiltCard(400);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);
  a.ColorTiltCard(-3);
  EXPECT_FLOAT_EQ(image->color.a, 0.0f);
}

// Hands of card faces: id and points (the value follows the points).
class Hands {
 public:
  // The suit comes from the id, but the points are given by hand and fill both the points and the
  // value field. Two cards of one suit therefore never tie on points and differ on value here.
  std::vector<CardFace> Make(std::initializer_list<std::pair<const char*, int>> spec) {
    std::vector<CardFace> out;
    for (auto [id, points] : spec) out.push_back({gameplay::SuiteOfId(id), points, points, id});
    return out;
  }
};

// A null choice turns into a readable word, so a failed choice shows up as a mismatch instead of a
// crash. The id is returned as a separate string, which lets callers pass temporary hands.
std::string Id(const CardFace* c) { return c ? c->id : "(none)"; }

// The hard level is given the player's hand as well as its own, so each lead is fully determined
// by the two hands and the trump suit, and no seed is needed.
TEST(OpponentChoice, HardLeadOnFixedHands) {
  Hands h;
  const CardSuite trump = CardSuite::spades;
  struct Case {
    const char* name;
    std::vector<CardFace> ai, player;
    const char* expected;
  };
  // In the third row the best suits are diamonds and hearts; the player has no diamond, so dA is
  // led. In the fourth the player holds both clubs and hearts, so the highest card cK goes out
  // although c3 with 10 points beats it. In the fifth a lone trump s2 is enough to make the
  // opponent lead c2 rather than risk hA.
  const Case cases[] = {
      {"no trumps, best hearts beats theirs: lead it", h.Make({{"hA", 11}, {"c2", 0}}), h.Make({{"h3", 10}, {"c4", 0}}),
       "hA"},
      {"no trumps, best hearts loses to theirs: lowest", h.Make({{"hK", 4}, {"c2", 0}, {"d5", 1}}),
       h.Make({{"hA", 11}}), "c2"},
      {"no trumps, different best suits: a suit they lack", h.Make({{"cK", 4}, {"dA", 11}}),
       h.Make({{"h3", 10}, {"c2", 0}}), "dA"},
      {"no trumps, they hold all my suits: my highest", h.Make({{"cK", 4}, {"h2", 0}}),
       h.Make({{"dA", 11}, {"c3", 10}, {"h4", 0}}), "cK"},
      {"only they hold trumps: lowest", h.Make({{"hA", 11}, {"c2", 0}}), h.Make({{"s2", 0}}), "c2"},
      {"only I hold trumps: highest trump", h.Make({{"s2", 0}, {"sK", 4}, {"hA", 11}}), h.Make({{"h3", 10}}), "sK"},
      {"both trumps, mine higher: highest trump", h.Make({{"sA", 11}, {"c2", 0}}), h.Make({{"s3", 10}}), "sA"},
      {"both trumps, theirs higher: lowest", h.Make({{"sK", 4}, {"c2", 0}}), h.Make({{"sA", 11}}), "c2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Id(AIHandler::ChooseLead(AIDifficultyLevel::hard, c.ai, c.player, trump)), c.expected);
  }
}

// The choices are random, so they are counted over many draws. The fixed seed makes the counts
// repeat from run to run.
TEST(OpponentChoice, EasyLeadsAnyCardAndMediumFollowsThePlayersSuits) {
  Hands h;
  engine::Rng().Seed(11);
  auto ai = h.Make({{"hA", 11}, {"c2", 0}, {"d5", 1}, {"sK", 4}});
  std::map<std::string, int> seen;
  // The player's hand is empty here, which must not stop the easy level from choosing. Four cards
  // over 400 draws come to about 100 each, and the bound of 60 leaves room for chance.
  for (int i = 0; i < 400; ++i) ++seen[Id(AIHandler::ChooseLead(AIDifficultyLevel::easy, ai, {}, CardSuite::spades))];
  ASSERT_EQ(seen.size(), 4u);
  for (auto& [id, n] : seen) EXPECT_GT(n, 60) << id;

  // The player holds hearts twice and clubs once: medium leads only hearts or clubs,
  // hearts about twice as often.
  auto player = h.Make({{"h3", 10}, {"h4", 0}, {"c3", 10}});
  // The easy counts hold all four cards, so without this the check for exactly two would fail.
  seen.clear();
  for (int i = 0; i < 600; ++i)
    ++seen[Id(AIHandler::ChooseLead(AIDifficultyLevel::medium, ai, player, CardSuite::spades))];
  EXPECT_EQ(seen.size(), 2u);
  // Two of the player's three cards are hearts, so about 400 of the 600 leads should be hA and 200
  // c2. The check then asks for more than 200 * 3 / 2 = 300.
  EXPECT_GT(seen["hA"], seen["c2"] * 3 / 2);
  // No shared suit: its lowest card.
  auto lone = h.Make({{"sA", 11}, {"s2", 0}});
  EXPECT_EQ(Id(AIHandler::ChooseLead(AIDifficultyLevel::medium, lone, player, CardSuite::diamond)), "s2");
}

// ChooseAnswer takes no difficulty level, so one table covers the answers of all three.
TEST(OpponentChoice, AnswerAtEveryLevel) {
  Hands h;
  const CardSuite trump = CardSuite::spades;
  struct Case {
    const char* name;
    std::vector<CardFace> ai;
    // Held as a list only because Make returns one; the test uses its first card.
    std::vector<CardFace> played;
    bool bid;
    const char* expected;
  };
  // A trump is spent only when it helps: hK cannot beat hA, so s7 with 2 points goes rather than
  // sK with 4. Against sA no card wins, so the lowest goes, s2, trump or not. In a bid the suit
  // matters before the points: d7 with 2 is chosen over h2 with 0, because h2 is of the bid suit.
  const Case cases[] = {
      {"cannot follow, holds trumps: lowest trump", h.Make({{"sA", 11}, {"s2", 0}, {"c7", 0}}), h.Make({{"h3", 10}}),
       false, "s2"},
      {"cannot follow, no trumps: lowest", h.Make({{"cA", 11}, {"d2", 0}}), h.Make({{"h3", 10}}), false, "d2"},
      {"follows and beats: highest of the suit", h.Make({{"hA", 11}, {"hK", 4}, {"c2", 0}}), h.Make({{"h3", 10}}), false,
       "hA"},
      {"follows, cannot beat, holds trumps: lowest trump", h.Make({{"hK", 4}, {"sK", 4}, {"s7", 2}, {"c2", 0}}),
       h.Make({{"hA", 11}}), false, "s7"},
      {"follows, cannot beat, no trumps: lowest of any suit", h.Make({{"hK", 4}, {"c2", 0}}), h.Make({{"hA", 11}}),
       false, "c2"},
      {"trump lead it can beat: highest trump", h.Make({{"sA", 11}, {"c2", 0}}), h.Make({{"s3", 10}}), false, "sA"},
      {"trump lead it cannot beat: lowest even if a trump", h.Make({{"sK", 4}, {"s2", 0}, {"c7", 2}}),
       h.Make({{"sA", 11}}), false, "s2"},
      {"bid: lowest card of another suit", h.Make({{"h2", 0}, {"cA", 11}, {"d7", 2}}), h.Make({{"hA", 11}}), true,
       "d7"},
      {"bid, every card of the bid suit: lowest", h.Make({{"hK", 4}, {"h2", 0}}), h.Make({{"hA", 11}}), true, "h2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Id(AIHandler::ChooseAnswer(c.ai, c.played.front(), trump, c.bid)), c.expected);
  }
}

// Hearts are the only suit in both hands, so fifty draws must all give hA; one stray pick would
// add a second id to the set. Against a lone spade nothing is shared, and the lowest card, c2 with
// 0 points, is taken.
TEST(OpponentChoice, PlayersAutomaticMovePicksSharedSuitsElseLowest) {
  Hands h;
  engine::Rng().Seed(3);
  auto player = h.Make({{"hA", 11}, {"c2", 0}, {"d7", 2}});
  auto ai = h.Make({{"h3", 10}, {"s4", 0}});
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(Id(AIHandler::ChoosePlayerMove(player, ai)));
  EXPECT_EQ(seen, std::set<std::string>{"hA"});
  EXPECT_EQ(Id(AIHandler::ChoosePlayerMove(player, h.Make({{"sA", 11}}))), "c2");
}

}  // namespace
