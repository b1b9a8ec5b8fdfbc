// The REST answer records: full answers as the backend writes them, the reading-over
// rule of the shared records, and answers that are broken in every way a server can
// break them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "backend/response/account.h"
#include "backend/response/notification.h"
#include "backend/response/shop.h"
#include "backend/response/social.h"
#include "backend/response/tournament.h"

namespace {

using namespace halvorn::api::response;

// Reads whole answers into fresh records and compares values from the outer fields down to records
// nested in lists. A list's size is checked with ASSERT before an element is indexed: EXPECT would
// let the test run on and index past the end of a list that came out too short.
TEST(ResponseRecords, FullAnswersFillEveryLevel) {
  ProfileResponse profile;
  ASSERT_TRUE(profile.ReadText(R"({"success":true,"message":"Fetched","data":{
      "userId":"u1","userName":"amani","country":"Kenya","day":"3","month":"4","year":"1999",
      "fullName":"Amani N","profileImage":"uploads/p.png","avatar":"a3","coins":1200,
      "completeProfile":true,"selfRefferalCode":"XK2","badge":"silver","firstLogin":false,
      "emojiPurchased":[{"_id":"e1","name":"Happy","imageUrl":"emoji/e1.png"},{"_id":"e2"}]}})"));
  EXPECT_TRUE(profile.success);
  EXPECT_EQ(profile.message, "Fetched");
  EXPECT_EQ(profile.data.userName, "amani");
  EXPECT_EQ(profile.data.coins, 1200);
  EXPECT_EQ(profile.data.selfRefferalCode, "XK2");
  ASSERT_EQ(profile.data.emojiPurchased.size(), 2u);
  EXPECT_EQ(profile.data.emojiPurchased[0].imageUrl, "emoji/e1.png");
  // This entry was sent with nothing but its _id: an element that lacks the other fields still
  // counts as an element.
  EXPECT_EQ(profile.data.emojiPurchased[1]._id, "e2");

  ShopResponse shop;
  ASSERT_TRUE(shop.ReadText(R"({"success":true,"message":"","data":{
      "skins":[{"_id":"s1","name":"Sea","type":"skin","cost":"300","costType":"coins","imageUrl":"shop/s1.png","isPurchased":false}],
      "cardDecks":[{"_id":"c1","cost":"500","isPurchased":true},{"_id":"c2"}],
      "emojis":[]}})"));
  ASSERT_EQ(shop.data.skins.size(), 1u);
  EXPECT_EQ(shop.data.skins[0].cost, "300");
  ASSERT_EQ(shop.data.cardDecks.size(), 2u);
  EXPECT_TRUE(shop.data.cardDecks[0].isPurchased);
  EXPECT_TRUE(shop.data.emojis.empty());

  NotificationResponse notes;
  ASSERT_TRUE(notes.ReadText(R"({"success":true,"message":"","data":{
      "data":[{"_id":"n1","title":"Hi","description":"Welcome","type":"info","createdAt":"2026-01-02T03:04:05.000Z"}],
      "paginationData":{"totalCount":25,"nextPage":2,"prevPage":0,"currentPage":1}}})"));
  ASSERT_EQ(notes.data.data.size(), 1u);
  EXPECT_EQ(notes.data.data[0].createdAt, "2026-01-02T03:04:05.000Z");
  EXPECT_EQ(notes.data.paginationData.totalCount, 25);

  TournamentSpectateResponse spectate;
  ASSERT_TRUE(spectate.ReadText(R"({"success":true,"message":"","data":{"tournamentId":"t1","name":"Cup",
      "isEnd":false,"totalPlayers":8,"joinedPlayers":6,"winningAmount":1000,
      "fixture":[{"_id":"u1","userName":"a","totalWins":2,"status":{"message":"Playing","icon":"live"},"statusCode":1,"rank":1}]}})"));
  EXPECT_EQ(spectate.data.joinedPlayers, 6);
  ASSERT_EQ(spectate.data.fixture.size(), 1u);
  EXPECT_EQ(spectate.data.fixture[0].status.icon, "live");

  TournamentResponse list;
  // This answer has no message key and must be read as successfully as those that carry one.
  ASSERT_TRUE(list.ReadText(R"({"success":true,"data":{"tournamentList":[{"_id":"t1","dateTime":"2026-12-20T15:05:07Z",
      "totalPlayers":8,"winnerAmount":700,"runnerAmount":300,"isSelfRegistered":true,"players":5,
      "registerCoins":100,"canJoin":true,"canSpectate":false}]}})"));
  ASSERT_EQ(list.data.tournamentList.size(), 1u);
  EXPECT_EQ(list.data.tournamentList[0].registerCoins, 100);
  EXPECT_TRUE(list.data.tournamentList[0].isSelfRegistered);

  LoginResponse login;
  ASSERT_TRUE(login.ReadText(R"({"success":true,"message":"","data":{"token":"abc.def","firstLogin":true}})"));
  EXPECT_EQ(login.data.token, "abc.def");
  EXPECT_TRUE(login.data.firstLogin);
}

// Several answers go into one record: ReadText writes over what the record holds instead of
// starting from defaults, so a field the new answer leaves out keeps its old value. The rule
// covers data; success and message follow another, tested next.
TEST(ResponseRecords, AnAnswerThatLacksAFieldKeepsThePreviousAnswersValue) {
  ProfileResponse profile;
  ASSERT_TRUE(profile.ReadText(R"({"success":true,"data":{"userName":"amani","coins":50,"badge":"gold",
      "emojiPurchased":[{"_id":"e1"}]}})"));
  // Only the coins changed; and a list is replaced, not merged.
  ASSERT_TRUE(profile.ReadText(R"({"success":true,"data":{"coins":75,"emojiPurchased":[{"_id":"e2"},{"_id":"e3"}]}})"));
  EXPECT_EQ(profile.data.userName, "amani");
  EXPECT_EQ(profile.data.badge, "gold");
  EXPECT_EQ(profile.data.coins, 75);
  // The first answer left one entry, e1, and the second brings e2 and e3. Two entries starting
  // with e2 show replacement; merging would give three.
  ASSERT_EQ(profile.data.emojiPurchased.size(), 2u);
  EXPECT_EQ(profile.data.emojiPurchased[0]._id, "e2");
  // No data at all: the whole nested record stays.
  ASSERT_TRUE(profile.ReadText(R"({"success":true})"));
  EXPECT_EQ(profile.data.coins, 75);

  // `any` fields hold what the answer sent, and keep it while later answers lack it.
  BlockUnBlockResponse block;
  ASSERT_TRUE(block.ReadText(R"({"success":true,"data":{"x":[1,2]}})"));
  ASSERT_TRUE(block.ReadText(R"({"success":true})"));
  EXPECT_EQ(block.data.text, R"({"x":[1,2]})");
}

// success and message belong to one answer alone: each read sets them anew. A missing success
// counts as false, and so do the text "true", the number 1 and null.
TEST(ResponseRecords, EveryAnswerStatesItsOwnSuccessAndMessage) {
  // After a good answer, a broken one must not pass as a success with stale data.
  const std::vector<std::string> broken = {
      R"({"message":"Server busy"})",  // success missing
      R"({"success":"true","message":"Server busy"})",
      R"({"success":1,"message":"Server busy"})",
      R"({"success":null,"message":"Server busy"})",
  };
  for (const std::string& body : broken) {
    SCOPED_TRACE(body);
    ItemPurchaseResponse purchase;
    ASSERT_TRUE(purchase.ReadText(R"({"success":true,"message":"Purchased","data":{"coins":700,"badge":"silver"}})"));
    // ReadText reports whether the text could be read as an answer, not whether the backend
    // agreed. These bodies are valid objects, so it returns true while success is false.
    EXPECT_TRUE(purchase.ReadText(body));
    EXPECT_FALSE(purchase.success);
    EXPECT_EQ(purchase.message, "Server busy");
    // The data still follows the keeping rule, so the 700 coins stay although the later answer is
    // no success.
    EXPECT_EQ(purchase.data.coins, 700);
  }
  // And the message of an earlier failure is not shown again for a later one.
  ReferralCodeResponse referral;
  ASSERT_TRUE(referral.ReadText(R"({"success":false,"message":"Invalid code"})"));
  ASSERT_TRUE(referral.ReadText(R"({"success":false})"));
  EXPECT_EQ(referral.message, "");
}

// When the text does not parse, or parses to something other than an object, ReadText returns
// false, sets success to false and clears the message, but leaves data as the last good answer set
// it.
TEST(ResponseRecords, TextThatIsNotAJsonObjectIsAFailureThatLeavesTheDataAlone) {
  const std::vector<std::string> bodies = {
      "",
      "Internal Server Error",
      "<!DOCTYPE html><html><body>502</body></html>",
      "[1,2,3]",
      "\"success\"",
      "null",
      "true",
      R"({"success":true,"data":)",  // cut off
      std::string(100000, '[') + std::string(100000, ']'),
      "{\"success\":true,\"message\":\"\xFF\xFE\"}",  // not UTF-8
  };
  for (const std::string& body : bodies) {
    // The trace is cut to 40 characters because one body is 200000 brackets long.
    SCOPED_TRACE(body.substr(0, 40));
    SignUpResponse signUp;
    ASSERT_TRUE(signUp.ReadText(R"({"success":true,"message":"ok","data":{"userId":"u1"}})"));
    EXPECT_FALSE(signUp.ReadText(body));
    EXPECT_FALSE(signUp.success);
    EXPECT_EQ(signUp.message, "");
    EXPECT_EQ(signUp.data.userId, "u1");
  }
}

TEST(ResponseRecords, AValueOfTheWrongTypeCountsAsMissing) {
  // One row gives the data to read over the starting record and what coins and badge must be
  // afterwards. The limits are those of a 32-bit int: 2147483647 is taken, while 2147483648 is one
  // too many and leaves 700. A number written 800.0 is whole and gives 800, but 800.5 is not
  // rounded and leaves 700.
  struct Case {
    const char* data;
    int coins;
    std::string badge;
  };
  // The record starts each case from coins 700, badge "silver".
  const std::vector<Case> cases = {
      {R"({"coins":"800","badge":5})", 700, "silver"},
      {R"({"coins":null,"badge":null})", 700, "silver"},
      {R"({"coins":800.5,"badge":{}})", 700, "silver"},
      {R"({"coins":1e20,"badge":["gold"]})", 700, "silver"},
      {R"({"coins":-1e20})", 700, "silver"},
      {R"({"coins":2147483648})", 700, "silver"},
      {R"({"coins":-2147483649})", 700, "silver"},
      {R"({"coins":true})", 700, "silver"},
      {R"({"coins":800.0,"badge":""})", 800, ""},
      {R"({"coins":-2147483648})", std::numeric_limits<int>::min(), "silver"},
      {R"({"coins":2147483647,"badge":"gold"})", 2147483647, "gold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    ItemPurchaseResponse purchase;
    ASSERT_TRUE(purchase.ReadText(R"({"success":true,"data":{"coins":700,"badge":"silver"}})"));
    // The row's text becomes the value of data. The read itself must succeed: a wrong type inside
    // data costs only its own field, not the whole answer.
    ASSERT_TRUE(purchase.ReadText(std::string(R"({"success":true,"data":)") + c.data + "}"));
    EXPECT_EQ(purchase.data.coins, c.coins);
    EXPECT_EQ(purchase.data.badge, c.badge);
  }

  // Nested records and lists of the wrong shape keep what they held; list elements that
  // are not records are dropped one by one.
  LeaderBoardResponse board;
  ASSERT_TRUE(board.ReadText(R"({"success":true,"data":[{"_id":"u1","wins":3}]})"));
  // A string, an object, a number and null: none is a list. One record goes through all four, so
  // each read must leave u1 in place for the next.
  for (const char* data : {R"("none")", R"({"_id":"u9"})", "7", "null"}) {
    SCOPED_TRACE(data);
    ASSERT_TRUE(board.ReadText(std::string(R"({"success":true,"data":)") + data + "}"));
    ASSERT_EQ(board.data.size(), 1u);
    EXPECT_EQ(board.data[0]._id, "u1");
  }
  // Of the five elements only the third is an object, so the new list has one entry and u1 is
  // gone. Its isBlock is text, not a boolean, and counts as missing, which leaves a new element's
  // default of false.
  ASSERT_TRUE(board.ReadText(R"({"success":true,"data":[1,null,{"_id":"u2","isBlock":"yes","isFriends":true},"u3",[]]})"));
  ASSERT_EQ(board.data.size(), 1u);
  EXPECT_EQ(board.data[0]._id, "u2");
  EXPECT_FALSE(board.data[0].isBlock);
  EXPECT_TRUE(board.data[0].isFriends);

  ProfileResponse profile;
  ASSERT_TRUE(profile.ReadText(R"({"success":true,"data":{"userName":"amani"}})"));
  ASSERT_TRUE(profile.ReadText(R"({"success":true,"data":["userName","x"]})"));
  EXPECT_EQ(profile.data.userName, "amani");
}

TEST(ResponseRecords, EveryAnswerRecordSurvivesHostileShapes) {
  // Each reader meets the same set of hostile values in every position a record reads.
  // Every body is still a JSON object that says success: whatever the values do to the
  // fields, the record must be read, say success, and read a good answer after them.
  using Reader = std::function<bool(const std::string&)>;
  // Wraps a record in a function of text, so that records of different types fit in one vector.
  // The lambda is mutable because ReadText changes its captured copy. That copy lives on between
  // calls, so what one hostile body leaves behind meets the next.
  auto over = [](auto record) {
    return [record](const std::string& text) mutable {
      // The same text is read twice: first over whatever the record held, then over what this text
      // itself left there.
      const bool read = record.ReadText(text) && record.success && record.ReadText(text) && record.success;
      const bool recovers = record.ReadText(R"({"success":true,"message":"after"})") && record.success &&
                            record.message == "after";
      return read && recovers;
    };
  };
  const std::vector<Reader> readers = {
      over(BaseResponse{}),          over(SignUpResponse{}),        over(LoginResponse{}),
      over(OtpResponse{}),           over(ProfileResponse{}),       over(ReferralCodeResponse{}),
      over(LeaderBoardResponse{}),   over(FriendsListResponse{}),   over(GameRequestsResponse{}),
      over(ShopResponse{}),          over(ItemPurchaseResponse{}),  over(NotificationResponse{}),
      over(TournamentResponse{}),    over(TournamentRegisterResponse{}),
      over(TournamentSpectateResponse{}),
  };
  const std::vector<std::string> values = {"null", "0", "-1", "1e308", "\"\"", "[]", "{}", "[null,{}]",
                                           R"({"data":[],"skins":{},"fixture":[{"status":[]}]})"};
  // Fifteen readers, nine values and two bodies make 270 calls. The trace gives a reader's index
  // in the list above, so reader 0 is BaseResponse.
  for (std::size_t i = 0; i < readers.size(); ++i) {
    for (const std::string& v : values) {
      SCOPED_TRACE("reader " + std::to_string(i) + " value " + v);
      // Here the value is the whole of data; in the next body it stands under six keys inside data
      // at once, so a record also meets keys that belong to other answers.
      EXPECT_TRUE(readers[i](R"({"success":true,"data":)" + v + "}"));
      EXPECT_TRUE(readers[i](R"({"success":true,"data":{"data":)" + v + R"(,"paginationData":)" + v +
                             R"(,"emojiPurchased":)" + v + R"(,"tournamentList":)" + v + R"(,"fixture":)" + v +
                             R"(,"skins":)" + v + "}}"));
    }
  }
}

// FromText is static and returns a fresh record, so unlike with ReadText nothing can carry over
// from an earlier answer. Its fixture and winner stand beside success, not under data.
TEST(ResponseRecords, TheFixtureAnswerIsReadIntoANewRecordEachTime) {
  auto first = TournamentFixtureResponse::FromText(
      R"({"success":true,"message":"","fixture":[{"_id":"u1","rank":1}],"tournament":{"_id":"t1"},"winner":"u1"})");
  EXPECT_TRUE(first.success);
  ASSERT_EQ(first.fixture.size(), 1u);
  auto second = TournamentFixtureResponse::FromText(R"({"success":true})");
  EXPECT_TRUE(second.fixture.empty());
  EXPECT_EQ(second.winner, "");
}

}  // namespace
