// The rule table shared with the game server, the card record, and the computer opponent's choices on fixed hands.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Random.h"
#include "gameplay/AIHandler.h"
#include "gameplay/Card.h"
#include "gameplay/Match.h"
#include "gameplay/Rules.h"

namespace {
using gameplay::CardFace;
using gameplay::DecideTrick;
// Short names for the two seats, so the loops below can swap leader and answerer without a second
// copy of each check.
constexpr auto kMe = TurnHandler::myTurn;
constexpr auto kThem = TurnHandler::opponentTurn;

// The table of rule cases the game server's rules are held to as well.
nlohmann::json RuleCases() {
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/tests/data/rule-cases.json");
  EXPECT_TRUE(in.good());
  // Parsing runs with exceptions off: malformed text gives a discarded value that contains no
  // keys, so the callers' first ASSERT fails instead of a parse error being thrown here.
  return nlohmann::json::parse(in, nullptr, false);
}

// A row holds the id and two numbers; the suit is worked out from the id, so the JSON cannot
// disagree with it. at() throws on a row that is too short.
CardFace FaceFrom(const nlohmann::json& c) {
  const std::string id = c.at(0).get<std::string>();
  return {gameplay::SuiteOfId(id), c.at(1).get<int>(), c.at(2).get<int>(), id};
}

// Every trick case, with the player in either seat, by the rule and by a match that
// reaches the trick.
TEST(RuleTable, TricksAreDecidedAsOnTheServer) {
  const auto table = RuleCases();
  // contains() has to come first, because operator[] on a const json needs the key to exist. The
  // empty() check keeps a table without rows from passing with nothing tested.
  ASSERT_TRUE(table.contains("trick") && !table["trick"].empty());
  for (const auto& row : table["trick"]) {
    SCOPED_TRACE(row["case"].get<std::string>());
    const CardFace lead = FaceFrom(row["lead"]), answer = FaceFrom(row["answer"]);
    const CardSuite dominant = gameplay::SuiteOfId(row["dominant"].get<std::string>());
    const bool leadWins = row["winner"] == "lead";
    for (TurnHandler leader : {kMe, kThem}) {
      const TurnHandler answerer = leader == kMe ? kThem : kMe;
      const TurnHandler want = leadWins ? leader : answerer;
      // DecideTrick takes the cards by owner, not by order of play, so they are swapped when the
      // opponent leads and the leader is passed separately.
      const CardFace& mine = leader == kMe ? lead : answer;
      const CardFace& theirs = leader == kMe ? answer : lead;
      EXPECT_EQ(DecideTrick(mine, theirs, dominant, leader), want);

      gameplay::MatchSnapshot s;
      (leader == kMe ? s.myHand : s.opponentHand).push_back(lead);
      (leader == kMe ? s.opponentHand : s.myHand).push_back(answer);
      // With one card in each hand and the leader awaited, the two plays below produce exactly the
      // trick of this row.
      s.dominant = dominant;
      s.phase = gameplay::MatchPhase::trick;
      s.awaiting = leader;
      gameplay::Match m;
      m.Restore(s);
      // An empty event list means the move was refused. These are ASSERTs because each step needs
      // the one before it: lead, answer, then the decision.
      ASSERT_FALSE(m.Play(leader, lead.id).empty());
      ASSERT_FALSE(m.Play(answerer, answer.id).empty());
      ASSERT_FALSE(m.DecideTrick().empty());
      EXPECT_EQ(m.LastWinner(), want);
      // The snapshot sets no score, so the winner must hold the points of these two cards and
      // nothing more: an 11 taken with a 10 gives 21.
      EXPECT_EQ(m.Score(want), lead.points + answer.points);
    }
  }
}

// Every bid answer case: the card may be played or not, the lifting and tapping rule says
// the same, and a hand with no answer is not asked at all.
TEST(RuleTable, BidAnswersAreAllowedAsOnTheServer) {
  const auto table = RuleCases();
  ASSERT_TRUE(table.contains("bidAnswer") && !table["bidAnswer"].empty());
  for (const auto& row : table["bidAnswer"]) {
    SCOPED_TRACE(row["case"].get<std::string>());
    const CardFace bid = FaceFrom(row["bidCard"]), card = FaceFrom(row["card"]);
    std::vector<CardFace> hand;
    for (const auto& c : row["hand"]) hand.push_back(FaceFrom(c));
    // The bare rule functions are checked first, then the match built from the same row, so a
    // failure shows whether the rule or its use in the match differs.
    EXPECT_EQ(gameplay::BidAnswerAllowed(bid, card), row["allowed"].get<bool>());
    EXPECT_EQ(gameplay::CanAnswerBid(bid, hand), row["canAnswer"].get<bool>());

    // The other side's bid card is on the table; this hand answers.
    gameplay::MatchSnapshot s;
    s.myHand = hand;
    s.deck = {FaceFrom(nlohmann::json::array({"xZ", 0, 0}))};
    s.table = {{kThem, bid}};
    s.phase = gameplay::MatchPhase::bidPlay;
    s.awaiting = kMe;
    gameplay::Match m;
    m.Restore(s);
    const bool allowed = row["allowed"].get<bool>();
    EXPECT_EQ(m.MayPlay(kMe, card.id), allowed);
    // It is this side's turn in the bid, which leaves the bid rule as the reason for a refusal;
    // the answer must therefore be the exact opposite of MayPlay.
    EXPECT_EQ(m.RefusedByRule(kMe, card.id), !allowed);
    const auto playable = m.Playable(kMe);
    EXPECT_EQ(std::find(playable.begin(), playable.end(), card.id) != playable.end(), allowed);
    // Play comes last because an accepted card changes the match that the queries above read.
    EXPECT_EQ(m.Play(kMe, card.id).empty(), !allowed);

    // The same hand as the second bidder: asked only when it holds an answer.
    gameplay::MatchSnapshot first;
    first.myHand = {bid};
    first.opponentHand = hand;
    first.deck = s.deck;
    first.phase = gameplay::MatchPhase::bidPlay;
    first.awaiting = kMe;
    gameplay::Match second;
    second.Restore(first);
    ASSERT_FALSE(second.Play(kMe, bid.id).empty());
    const bool asked = row["canAnswer"].get<bool>();
    // When the second bidder holds no answer, playing the first bid card moves the match straight
    // to bidResolve, with neither side awaited.
    EXPECT_EQ(second.Awaiting(), asked ? kThem : TurnHandler::none);
    EXPECT_EQ(second.Phase(), asked ? gameplay::MatchPhase::bidPlay : gameplay::MatchPhase::bidResolve);
  }
}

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

TEST(CardRecord, ComparesPointsOnlyAndDimsByWholeAlpha) {
  auto root = engine::Node::CreateRoot();
  auto* image = root->AddChild<engine::Image>();
  // The key is set before Bind so the card can find its picture by it; the alpha checks below read
  // this image.
  image->key = "cardSprite";
  Card& a = *root->AddComponent<Card>();
  a.Bind(*root);
  Card b;
  // Equal points with different values: at 4 points each, > is false both ways and < is true both
  // ways, so a tie counts as less and the 9 in cardValue changes nothing.
  a.cardPoints = b.cardPoints = 4;
  a.cardValue = 9;
  EXPECT_FALSE(a > b);
  EXPECT_FALSE(b > a);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < a);

  // The argument is on a 0 to 255 scale and loses its fraction, so 175.9 becomes 175, not 176.
  // Values outside the scale are clamped: 400 gives 1.0 and -3 gives 0.0.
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
  std::vector<CardFace> Make(std::initializer_list<std::pair<const char*, int>> spec) {
    std::vector<CardFace> out;
    // Points fill both number fields, so cards of equal points, such as c2 and h4 at 0, tie on
    // value too.
    for (auto [id, points] : spec) out.push_back({gameplay::SuiteOfId(id), points, points, id});
    return out;
  }
};

// A null choice becomes readable text, so a missing card shows up as a failed comparison instead
// of a crash.
std::string Id(const CardFace* c) { return c ? c->id : "(none)"; }

TEST(OpponentChoice, HardLeadOnFixedHands) {
  Hands h;
  const CardSuite trump = CardSuite::spades;
  struct Case {
    const char* name;
    std::vector<CardFace> ai, player;
    const char* expected;
  };
  // Spades are trumps throughout. In the second case hK (4) loses to hA (11), so the lead falls
  // back to the lowest card, c2 at 0 rather than d5 at 1.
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

TEST(OpponentChoice, EasyLeadsAnyCardAndMediumFollowsThePlayersSuits) {
  Hands h;
  // The calls below pass no generator, so the engine's shared one is seeded to make the counts
  // repeatable. Over 400 leads each of four cards averages 100, well above the bound of 60.
  engine::Rng().Seed(11);
  auto ai = h.Make({{"hA", 11}, {"c2", 0}, {"d5", 1}, {"sK", 4}});
  std::map<std::string, int> seen;
  for (int i = 0; i < 400; ++i) ++seen[Id(AIHandler::ChooseLead(AIDifficultyLevel::easy, ai, {}, CardSuite::spades))];
  ASSERT_EQ(seen.size(), 4u);
  for (auto& [id, n] : seen) EXPECT_GT(n, 60) << id;

  // The player holds hearts twice and clubs once: medium leads only hearts or clubs,
  // hearts about twice as often.
  auto player = h.Make({{"h3", 10}, {"h4", 0}, {"c3", 10}});
  // The easy leads must be cleared out, or the size check below would still count four cards.
  seen.clear();
  for (int i = 0; i < 600; ++i)
    ++seen[Id(AIHandler::ChooseLead(AIDifficultyLevel::medium, ai, player, CardSuite::spades))];
  EXPECT_EQ(seen.size(), 2u);
  // Two hearts to one club gives about 400 against 200 in 600 leads; the bound is then 200 * 3 / 2
  // = 300, which leaves room for chance.
  EXPECT_GT(seen["hA"], seen["c2"] * 3 / 2);
  // No shared suit: its lowest card.
  auto lone = h.Make({{"sA", 11}, {"s2", 0}});
  // The hand is all spades and the player has none. Diamonds are trumps here, so s2 wins on being
  // lowest, not on being a trump.
  EXPECT_EQ(Id(AIHandler::ChooseLead(AIDifficultyLevel::medium, lone, player, CardSuite::diamond)), "s2");
}

// ChooseAnswer takes no difficulty level, so one table covers them all.
TEST(OpponentChoice, AnswerAtEveryLevel) {
  Hands h;
  const CardSuite trump = CardSuite::spades;
  struct Case {
    const char* name;
    std::vector<CardFace> ai;
    std::vector<CardFace> played;
    bool bid;
    const char* expected;
  };
  // Where a trump is needed, the lowest trump is not the lowest card: s7 (2) is chosen although c2
  // (0) is in hand. In the first bid case h2 (0) is passed over for d7 (2), because hearts is the
  // suit of the bid.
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

TEST(OpponentChoice, PlayersAutomaticMovePicksSharedSuitsElseLowest) {
  Hands h;
  engine::Rng().Seed(3);
  auto player = h.Make({{"hA", 11}, {"c2", 0}, {"d7", 2}});
  auto ai = h.Make({{"h3", 10}, {"s4", 0}});
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(Id(AIHandler::ChoosePlayerMove(player, ai)));
  // Hearts is the one suit both hands share, so all 50 draws must give hA, although it is the
  // player's highest card.
  EXPECT_EQ(seen, std::set<std::string>{"hA"});
  EXPECT_EQ(Id(AIHandler::ChoosePlayerMove(player, h.Make({{"sA", 11}}))), "c2");
}

}  // namespace
