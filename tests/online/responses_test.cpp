// Reading and writing of the socket channel's bodies.
#include <string>

#include <gtest/gtest.h>

#include "online/responses/Responses.h"

namespace {

using namespace halvorn::socket::responses;

// A table test: every row's body goes through FromText and all four fields are compared, so a row
// must spell out the default ("", 0 or false) for each field it leaves out or expects to be
// refused. Only the first row expects non-default strings and a true flag; without it, a reader
// that always returned those defaults would still pass on these three columns.
TEST(SocketRecords, ValuesOfTheWrongTypeOrRangeReadAsMissing) {
  struct Case {
    const char* body;
    std::string matchId;
    int joinLeftTime;
    std::string tournamentId;
    bool isTournament;
  };
  // The two oversized integers are chosen so that wrapping would show. 4294967326 is 2^32 + 30, so
  // cutting it to 32 bits would give a believable 30, and -2147483649 is one below the smallest
  // 32-bit int and would turn into 2147483647. Both rows expect 0, while the -5 row shows that a
  // negative value as such is accepted.
  const Case cases[] = {
      {R"({"matchId":"m1","joinLeftTime":30,"tournamentId":"t1","isTournament":true})", "m1", 30, "t1", true},
      {R"({})", "", 0, "", false},
      {R"({"matchId":null,"joinLeftTime":null,"tournamentId":null,"isTournament":null})", "", 0, "", false},
      // Wrong types: a number for a string, a string or a fraction for an int, 1 for a bool.
      {R"({"matchId":7,"joinLeftTime":"30","tournamentId":{},"isTournament":1})", "", 0, "", false},
      {R"({"joinLeftTime":29.5,"isTournament":"true"})", "", 0, "", false},
      // Integers beyond int are unusable, not wrapped.
      {R"({"joinLeftTime":4294967326})", "", 0, "", false},
      {R"({"joinLeftTime":-2147483649})", "", 0, "", false},
      {R"({"joinLeftTime":-5})", "", -5, "", false},
      // JSON has one kind of number: a whole number written with a fraction part counts.
      {R"({"joinLeftTime":30.0})", "", 30, "", false},
      {R"({"joinLeftTime":3e1})", "", 30, "", false},
      // Keys match exactly.
      {R"({"MatchId":"m1","joinlefttime":3,"tournamentID":"t"})", "", 0, "", false},
      // Not an object, not JSON, nested too deep, empty.
      {R"([1,2,3])", "", 0, "", false},
      {R"("matchId")", "", 0, "", false},
      {R"({"matchId":"m1",)", "", 0, "", false},
      {"", "", 0, "", false},
  };
  for (const Case& c : cases) {
    // The checks below are shared by all rows, so the body is attached to any failure to tell
    // which row broke.
    SCOPED_TRACE(c.body);
    RejoinResponse r = RejoinResponse::FromText(c.body);
    EXPECT_EQ(r.matchId, c.matchId);
    EXPECT_EQ(r.joinLeftTime, c.joinLeftTime);
    EXPECT_EQ(r.tournamentId, c.tournamentId);
    EXPECT_EQ(r.isTournament, c.isTournament);
  }

  // The brackets are balanced, 100 opened and 100 closed, so the text is valid JSON and only its
  // depth can get it refused. matchId stands before the nested value: a reader that kept what it
  // had seen before reaching the limit would return "m1" here.
  std::string deep = R"({"matchId":"m1","x":)" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_EQ(RejoinResponse::FromText(deep).matchId, "") << "a body nested too deep is refused whole";
}

// Unlike the int fields above, a float field accepts both 250 and 12.5. 1e300 fits a double but
// exceeds the largest float, about 3.4e38, so it reads as 0 and not as infinity. A number inside a
// string is still refused.
TEST(SocketRecords, FloatFieldsTakeAnyFiniteNumberInRange) {
  struct Case {
    const char* body;
    float winCoins;
  };
  const Case cases[] = {
      {R"({"winCoins":250})", 250.0f},
      {R"({"winCoins":12.5})", 12.5f},
      {R"({"winCoins":-1})", -1.0f},
      {R"({"winCoins":1e300})", 0.0f},
      {R"({"winCoins":"250"})", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Exact comparison works without a tolerance because 250, 12.5, -1 and 0 are all represented
    // exactly in binary.
    EXPECT_EQ(TournamentLoseResponse::FromText(c.body).winCoins, c.winCoins);
  }
}

// The card may be left out, null or of the wrong type, here a string; all three must give a card
// with an empty value and 0 points. The unusable card must not cost the rest of the body, which is
// why dominantSuite is checked in each pass.
TEST(SocketRecords, UpdatedMatchDetailsWithoutTheTurnedCardHasAnEmptyOne) {
  for (const char* body : {R"({"dominantSuite":"hearts","bidRound":false})",
                           R"({"dominantSuite":"hearts","randomCardFromDeck":null})",
                           R"({"dominantSuite":"hearts","randomCardFromDeck":"h7"})"}) {
    SCOPED_TRACE(body);
    UpdatedMatchDetails d = UpdatedMatchDetails::FromText(body);
    EXPECT_EQ(d.randomCardFromDeck.value, "");
    EXPECT_EQ(d.randomCardFromDeck.points, 0);
    EXPECT_EQ(d.dominantSuite, "hearts");
  }
  // The counterpart with a complete card. "value" and "cardvalue" are separate keys with different
  // types, so the text "s7" and the number 7 must each land in their own field.
  UpdatedMatchDetails d = UpdatedMatchDetails::FromText(
      R"({"randomCardFromDeck":{"name":"Seven","points":10,"suit":"spades","value":"s7","cardvalue":7,"_id":"x"},"bidWinner":"u2","bidRound":true})");
  EXPECT_EQ(d.randomCardFromDeck.value, "s7");
  EXPECT_EQ(d.randomCardFromDeck.points, 10);
  EXPECT_EQ(d.randomCardFromDeck.cardvalue, 7);
  EXPECT_EQ(d.randomCardFromDeck._id, "x");
  EXPECT_EQ(d.bidWinner, "u2");
  EXPECT_TRUE(d.bidRound);
}

TEST(SocketRecords, SnapshotReadsEveryFieldAndNullTableCardsAsEmpty) {
  const char* body = R"({
    "matchDetails": {
      "deck": [{"value":"d2","points":0,"cardvalue":2}, {"value":"c3","points":0,"cardvalue":3}],
      "cards": [{"name":"Ace","points":11,"suit":"hearts","value":"h1","cardvalue":14,"_id":"a"}],
      "opponentCards": [{"value":"s12"}, "not a card", {"value":"S13"}],
      "bidRound": true, "bidStatus": true, "turn": "u1",
      "myPoints": 21, "opponentPoints": 4,
      "myCardPlayed": null,
      "opponentCardPlayed": {"name":"Jack","points":2,"suit":"clubs","value":"c11","cardvalue":11},
      "turnleftTime": 12.25,
      "opponent": {"_id":"u2","userName":"Amani","profileImage":"","avatar":"avatar3","badge":"gold"},
      "dominantSuite": "c",
      "extra": {"ignored": [1, 2]}
    },
    "isGameEnd": false
  })";
  SelfMatchDetailsResponse r = SelfMatchDetailsResponse::FromText(body);
  const MatchDetails& m = r.matchDetails;
  // The size checks use ASSERT because the lines after them index into the list; a list that came
  // back short ends the test there instead of being read out of bounds.
  ASSERT_EQ(m.deck.size(), 2u);
  EXPECT_EQ(m.deck[1].value, "c3");
  ASSERT_EQ(m.cards.size(), 1u);
  EXPECT_EQ(m.cards[0].name, "Ace");
  EXPECT_EQ(m.cards[0].points, 11);
  EXPECT_EQ(m.cards[0].suit, "hearts");
  EXPECT_EQ(m.cards[0].cardvalue, 14);
  EXPECT_EQ(m.cards[0]._id, "a");
  // The body lists three elements and the middle one is a string. It leaves no empty card behind,
  // so "S13" moves from index 2 to index 1: positions in the list need not match positions in the
  // body. The capital S is kept as received.
  ASSERT_EQ(m.opponentCards.size(), 2u) << "an element that is not a card is skipped";
  EXPECT_EQ(m.opponentCards[0].value, "s12");
  EXPECT_EQ(m.opponentCards[1].value, "S13");
  EXPECT_TRUE(m.bidRound);
  EXPECT_TRUE(m.bidStatus);
  EXPECT_EQ(m.turn, "u1");
  EXPECT_EQ(m.myPoints, 21);
  EXPECT_EQ(m.opponentPoints, 4);
  EXPECT_EQ(m.myCardPlayed.value, "");
  EXPECT_EQ(m.opponentCardPlayed.value, "c11");
  EXPECT_EQ(m.opponentCardPlayed.cardvalue, 11);
  EXPECT_FLOAT_EQ(m.turnleftTime, 12.25f);
  EXPECT_EQ(m.opponent.userName, "Amani");
  EXPECT_EQ(m.opponent._id, "u2");
  EXPECT_EQ(m.opponent.avatar, "avatar3");
  EXPECT_EQ(m.dominantSuite, "c");
  // False is also what a missing flag reads as, so the body below, with isGameEnd set to true, is
  // the one that shows the flag is really read.
  EXPECT_FALSE(r.isGameEnd);

  // Without the snapshot at all, every nested record is still there with defaults.
  SelfMatchDetailsResponse empty = SelfMatchDetailsResponse::FromText(R"({"isGameEnd":true})");
  EXPECT_TRUE(empty.isGameEnd);
  EXPECT_EQ(empty.matchDetails.myCardPlayed.value, "");
  EXPECT_EQ(empty.matchDetails.opponentCardPlayed.value, "");
  EXPECT_EQ(empty.matchDetails.opponent.userName, "");
  EXPECT_TRUE(empty.matchDetails.cards.empty());
}

// Two bodies are read one after the other, and the second leaves out the opponent's cards and info
// that the first one filled. Anything carried over between calls would show up as "s2" or "u2" in
// the second result.
TEST(SocketRecords, AGameStartIsReadFromItsOwnBodyAlone) {
  const auto first = GameStartResponse::FromText(R"({
    "matchId":"m1","turn":"u1","bidRound":true,
    "cards":[{"value":"h1"},{"value":"d7"}],
    "opponentCards":[{"value":"s2"}],
    "deck":[{"value":"c9"}],
    "opponentInfo":{"_id":"u2","userName":"Baraka","profileImage":"uploads/b.png","avatar":"a1","badge":"silver"}
  })");
  EXPECT_EQ(first.matchId, "m1");
  ASSERT_EQ(first.cards.size(), 2u);
  EXPECT_EQ(first.cards[1].value, "d7");
  EXPECT_EQ(first.opponentInfo.userName, "Baraka");
  EXPECT_EQ(first.opponentInfo.profileImage, "uploads/b.png");
  // Present but null: a record of defaults; left out: the same.
  EXPECT_EQ(GameStartResponse::FromText(R"({"matchId":"m2","opponentInfo":null})").opponentInfo.userName, "");
  const auto next = GameStartResponse::FromText(R"({"matchId":"m2","cards":[{"value":"c5"}]})");
  EXPECT_EQ(next.matchId, "m2");
  ASSERT_EQ(next.cards.size(), 1u);
  EXPECT_TRUE(next.opponentCards.empty());
  EXPECT_EQ(next.opponentInfo._id, "");
}

TEST(SocketRecords, TournamentBodiesReadNestedRecordsAndStringLists) {
  TournamentStartResponse start =
      TournamentStartResponse::FromText(R"({"tournamentIds":["t1",2,null,"t3"]})");
  // Of four elements, the number 2 and the null are dropped, neither converted to text nor kept as
  // empty strings, and the order of the others stays. The parentheses around the vector are needed
  // because the preprocessor would otherwise split the macro's arguments at the comma inside the
  // braces.
  EXPECT_EQ(start.tournamentIds, (std::vector<std::string>{"t1", "t3"}));

  TournamentFixtureResponse f = TournamentFixtureResponse::FromText(R"({
    "success":true,"message":"ok","winner":"",
    "fixture":[{"_id":"u1","userName":"Neema","rank":1,"totalWins":3,"badge":"gold",
                "status":{"message":"waiting","icon":"wait"}},
               {"_id":"u2","status":null}],
    "tournament":{"_id":"t1","name":"Weekend","totalPlayers":8,"winningAmount":5000,"joinedPlayers":6}
  })");
  EXPECT_TRUE(f.success);
  ASSERT_EQ(f.fixture.size(), 2u);
  EXPECT_EQ(f.fixture[0].status.icon, "wait");
  EXPECT_EQ(f.fixture[0].totalWins, 3);
  // The second entry has a null status and few keys, yet it is still an object, so it stays in the
  // list with a default status, unlike an element of the wrong type, which is dropped.
  EXPECT_EQ(f.fixture[1].status.message, "");
  EXPECT_EQ(f.tournament.winningAmount, 5000);
  EXPECT_EQ(f.tournament.name, "Weekend");

  // An array where an object is expected reads as a default record, and the absent fixture as an
  // empty list.
  TournamentFixtureResponse none = TournamentFixtureResponse::FromText(R"({"tournament":[]})");
  EXPECT_EQ(none.tournament.totalPlayers, 0);
  EXPECT_TRUE(none.fixture.empty());
}

TEST(SocketRecords, SentBodiesAreCompactWithKeysInWireOrder) {
  struct Case {
    // Each row holds finished text, which lets one table cover different request types. The
    // comparison is exact, so a stray space or a changed key order fails.
    std::string written;
    const char* expected;
  };
  // Some rows pin down details of the writing: a false status is sent and not left out, an id made
  // only of digits such as "12345" stays a quoted string while coins is a bare number, the card
  // "D7" keeps its capital, and quotes inside the emoji text are escaped.
  const Case cases[] = {
      {RequestStatusRequest{"room-9", true}.ToJson(), R"({"roomId":"room-9","status":true})"},
      {RequestStatusRequest{"room-9", false}.ToJson(), R"({"roomId":"room-9","status":false})"},
      {RandomMatchRequest{100}.ToJson(), R"({"coins":100})"},
      {TournamentMatchRequest{"661f00aa"}.ToJson(), R"({"tournament":"661f00aa"})"},
      {TournamentMatchRequest{"12345"}.ToJson(), R"({"tournament":"12345"})"},
      {BidRoundRequest{true}.ToJson(), R"({"status":true})"},
      {BidCardRequest{"h12"}.ToJson(), R"({"card":"h12"})"},
      {PlayCardRequest{"D7"}.ToJson(), R"({"card":"D7"})"},
      {ChatRequest{"emoji \"1\""}.ToJson(), R"({"emoji":"emoji \"1\""})"},
      {SetLanguageRequest::For(GameLanguage::English).ToJson(), R"({"language":"en"})"},
      {SetLanguageRequest::For(GameLanguage::Swahili).ToJson(), R"({"language":"sw"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
  // The object handed to the socket keeps the same order.
  EXPECT_EQ((RequestStatusRequest{"r", true}.ToObject().begin().key()), "roomId");
}

}  // namespace
