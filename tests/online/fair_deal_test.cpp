// The deal check: the shuffle against the vectors the stand-in's suite checks too, the
// digest comparison, and a match seen by one player checked against honest and tampered
// reveals, each tampering with its own reason; malformed reveals fail without a crash.
#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "online/FairDeal.h"

namespace fd = online::fairdeal;
namespace rec = halvorn::socket::responses;
using nlohmann::json;

namespace {

// Checks the deal functions against fixed answers and a match record against reveals that are
// honest, altered or malformed. The vectors file supplies both the expected shuffles and, from its
// first vector, the card list the simulated match is dealt from. That match is built from the true
// shuffle and fed to a record in order: pairing, deal, bid, then tricks and draws. Tests then
// alter the reveal or the record and ask for a verdict. A record keeps its first verdict, so tests
// that need a new one play the match again.
json Vectors() {
  std::ifstream in(std::string(TARQUELL_SOURCE_DIR) + "/tests/data/fair_deal_vectors.json");
  return json::parse(in, nullptr, false);
}

TEST(FairDealShuffle, GivesTheSharedVectors) {
  const json all = Vectors();
  ASSERT_TRUE(all.is_object());
  // Without a lower bound, an emptied list would let the loop below pass having checked nothing.
  ASSERT_GE(all["vectors"].size(), 5u);
  for (const auto& v : all["vectors"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const auto seed = fd::FromHex(v["serverSeed"].get<std::string>());
    ASSERT_TRUE(seed);
    // The commitment is the hash of the decoded seed bytes, not of the hex text; hashing the text
    // would give another digest and fail here.
    EXPECT_EQ(fd::Sha256Hex(*seed), v["commitment"].get<std::string>());
    const auto out = fd::Shuffle(v["serverSeed"].get<std::string>(), v["matchId"].get<std::string>(),
                                 v["clientSeeds"].get<std::vector<std::string>>(),
                                 v["cardIds"].get<std::vector<std::string>>(), v["perPlayer"].get<int>());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->deck, v["deck"].get<std::vector<std::string>>());
    EXPECT_EQ(out->firstSeat, v["firstSeat"].get<int>());
    EXPECT_EQ(out->turnIndex, v["turnIndex"].get<int>());
    EXPECT_EQ(out->noBidSuit, v["noBidSuit"].get<int>());
    EXPECT_EQ(out->leaderSeat, v["leaderSeat"].get<int>());
  }
}

TEST(FairDealShuffle, RefusesSeedsThatAreNoHex) {
  const std::vector<std::string> cards{"dA", "d3", "dK"};
  EXPECT_FALSE(fd::Shuffle("zz", "m", {}, cards, 1));
  // "abc" has only hex digits but an odd number of them, so it makes no whole bytes; "0g" below
  // has an even length and fails on its second character instead.
  EXPECT_FALSE(fd::Shuffle(std::string(64, '0'), "m", {"abc"}, cards, 1));
  EXPECT_FALSE(fd::Shuffle(std::string(64, '0'), "m", {"0g"}, cards, 1));
  // Upper case is accepted, and a client seed may be as short as one byte. Three cards at one per
  // player leave one for the stock.
  EXPECT_TRUE(fd::Shuffle(std::string(64, '0'), "m", {"AB"}, cards, 1));
}

TEST(FairDealDigest, ComparesWholeDigestsOnly) {
  const std::string d = fd::Sha256Hex("abc");
  EXPECT_EQ(d, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::string upper = d;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  std::string lastNibble = d;
  // The digest of "abc" ends in 'd', so this changes exactly the last digit; a comparison that
  // stopped early would still call the two equal.
  lastNibble.back() = 'c';
  const struct {
    const char* label;
    std::string other;
    bool same;
  } cases[] = {
      {"the same", d, true},
      {"upper case", upper, true},
      {"one nibble differs", lastNibble, false},
      {"shorter", d.substr(0, 62), false},
      {"not hex", std::string(64, 'x'), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fd::SameDigest(d, c.other), c.same) << c.label;
  // Two absent digests must not count as a match, though the strings are equal.
  EXPECT_FALSE(fd::SameDigest("", ""));
}

TEST(FairDealSeed, IsFreshAnd128Bits) {
  const std::string a = fd::NewClientSeed(), b = fd::NewClientSeed();
  // 32 hex digits are 16 bytes, which is 128 bits.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_TRUE(fd::FromHex(a));
  EXPECT_NE(a, b);
}

// ---- one match as a player sees it -----------------------------------------------------

const std::vector<std::string>& Catalogue() {
  // Read once, on first use, and kept, so the returned reference stays valid. The order of the ids
  // is an input to the shuffle: dealing and checking must use the same list.
  static const std::vector<std::string> ids = Vectors()["vectors"][0]["cardIds"].get<std::vector<std::string>>();
  return ids;
}
constexpr int kPerPlayer = 5;
// Parentheses matter here: they give 64 copies of '7', 32 bytes in hex, where braces would make a
// two-character string. The client seeds below are 16 bytes each, also in valid hex digits.
const std::string kServerSeed(64, '7');
const std::string kMine(32, 'a');
const std::string kTheirs(32, 'b');

// The honest server of the match "m5" between "me" (seat 0) and "opp" (seat 1): what it
// deals and reveals, and a record of what "me" saw in a few tricks.
struct Played {
  fd::Shuffled truth;
  rec::MatchRevealResponse reveal;
  fd::Record record;
  std::vector<std::string> stock;  // as it stands after the bid
};

// `bid`: the first bidder puts a card down and the bid turns a card; otherwise nobody bids.
// `draw` may change what "me" is told it drew (the tampered cases).
Played Play(bool bid, const std::function<std::string(const std::string&)>& draw = nullptr) {
  Played p;
  // The client seeds go in seat order, "me" then "opp", the same order the reveal lists them in.
  // The result is used unchecked because all three seeds are valid hex.
  p.truth = *fd::Shuffle(kServerSeed, "m5", {kMine, kTheirs}, Catalogue(), kPerPlayer);
  const auto& deck = p.truth.deck;
  p.reveal.matchId = "m5";
  p.reveal.serverSeed = kServerSeed;
  p.reveal.commitment = fd::Sha256Hex(*fd::FromHex(kServerSeed));
  p.reveal.clientSeeds = {{"me", kMine}, {"opp", kTheirs}};
  p.reveal.jointlySeeded = true;
  p.reveal.seats = {"me", "opp"};
  p.reveal.deck = deck;

  std::vector<std::string> hands[2];
  // Cards are dealt in turn from seat 0, whoever bids first: "me" gets deck 0, 2, 4, 6, 8 and
  // "opp" gets 1, 3, 5, 7, 9. The stock starts at deck 10.
  for (int i = 0; i < 2 * kPerPlayer; ++i) hands[i % 2].push_back(deck[static_cast<std::size_t>(i)]);
  std::deque<std::string> stock(deck.begin() + 2 * kPerPlayer, deck.end());
  const char* ids[2] = {"me", "opp"};
  const int first = p.truth.firstSeat;

  // Paired hands back the seed when it accepts the commitment, and an empty string when it does
  // not.
  EXPECT_EQ(p.record.Paired("m5", p.reveal.commitment, kMine), kMine);
  p.record.Dealt("m5", hands[0], "opp", ids[first]);
  if (bid) {
    // The bid card is not taken out of the hand, so its owner plays the same card again in the
    // first trick. The record has to accept that as honest.
    const std::string card = hands[first].front();
    p.record.Played(ids[first], card);
    // The remainder keeps the position inside the stock whatever the size of turnIndex.
    const auto at = static_cast<std::size_t>(p.truth.turnIndex) % stock.size();
    const std::string turned = stock[at];
    stock.erase(stock.begin() + static_cast<std::ptrdiff_t>(at));
    stock.push_back(turned);  // nobody matched it
    // The empty second argument says nobody won the bid. The suit is the first letter of the
    // turned card's id, so "dK" gives "d".
    p.record.BidSettled(turned, "", std::string(1, turned[0]));
  } else {
    // noBidSuit picks a letter from "dcsh", so 2 gives "s"; it has to lie between 0 and 3.
    p.record.BidSettled("", "", std::string(1, "dcsh"[p.truth.noBidSuit]));
  }
  // Three tricks: the opponent leads his first card, "me" answers with the first of his
  // and wins, then draws before the opponent.
  for (int trick = 0; trick < 3; ++trick) {
    p.record.Played("opp", hands[1].front());
    hands[1].erase(hands[1].begin());
    p.record.Played("me", hands[0].front());
    hands[0].erase(hands[0].begin());
    p.record.TrickWon(true);
    // The winner draws first, so "me" takes the front card and "opp" the next. Without a bid the
    // first trick draws deck 10 and deck 11.
    const std::string mine = stock[0], theirs = stock[1];
    stock.pop_front();
    stock.pop_front();
    // The hand takes the true card even when `draw` reports another. With five cards dealt and
    // three tricks played, no drawn card is ever put down, so a false draw shows up only in what
    // Drew was told.
    hands[0].push_back(mine);
    hands[1].push_back(theirs);
    p.record.Drew(draw ? draw(mine) : mine, "");
  }
  // Taken after the three tricks, six draws in, so its last card is one that neither player has
  // held.
  p.stock.assign(stock.begin(), stock.end());
  return p;
}

TEST(FairDealCheck, AnHonestMatchIsVerified) {
  // Covers both ways a bid can end in Play, since they settle the suit and order the stock
  // differently.
  for (bool bid : {false, true}) {
    Played p = Play(bid);
    const auto v = p.record.Reveal(p.reveal, Catalogue(), kPerPlayer);
    EXPECT_EQ(v.mark, fd::Mark::verified) << "bid " << bid << ": " << fd::ReasonKey(v.reason);
    const json kept = p.record.Summary();
    EXPECT_EQ(kept.value("mark", ""), "verified");
    EXPECT_EQ(kept.value("serverSeed", ""), kServerSeed);
    EXPECT_EQ(kept["clientSeeds"].size(), 2u);
    // The verdict stays: a second reveal, even a false one, changes nothing.
    p.reveal.serverSeed = std::string(64, '8');
    EXPECT_EQ(p.record.Reveal(p.reveal, Catalogue(), kPerPlayer).mark, fd::Mark::verified);
  }
}

TEST(FairDealCheck, EachTamperingFailsWithItsOwnReason) {
  const struct {
    const char* label;
    std::function<void(Played&)> tamper;
    fd::Reason reason;
  } cases[] = {
      {"the revealed seed is not the one committed to", [](Played& p) { p.reveal.serverSeed = std::string(64, '8'); },
       fd::Reason::commitment},
      {"the server's deck differs from the seeds' shuffle in one card",
       [](Played& p) { std::swap(p.reveal.deck[20], p.reveal.deck[21]); }, fd::Reason::deck},
      {"a card was drawn out of order",
       [](Played& p) {
         // Deck 10 is the first card "me" draws when nobody bids; here it is told deck 11, the
         // opponent's. Reading p.truth while p is being replaced works because the assignment
         // happens only after Play returns, and the same seeds give the same deck.
         p = Play(false, [&](const std::string& mine) { return mine == p.truth.deck[10] ? p.truth.deck[11] : mine; });
       },
       fd::Reason::seen},
      {"our client seed was replaced", [](Played& p) { p.reveal.clientSeeds[0].clientSeed = std::string(32, 'c'); },
       fd::Reason::ownSeed},
      {"no reveal arrives", [](Played&) {}, fd::Reason::noReveal},
      {"the reveal is of another match", [](Played& p) { p.reveal.matchId = "m6"; }, fd::Reason::unreadable},
      {"a stretch of the match was missed", [](Played& p) { p.record.Missed(); }, fd::Reason::gap},
      {"the opponent played a card the shuffle did not give him",
       [](Played& p) { p.record.Played("opp", p.stock.back()); }, fd::Reason::seen},
      {"our hand is not the one the seeds deal",
       [](Played& p) {
         fd::Record r;
         r.Paired("m5", p.reveal.commitment, kMine);
         // Only the first card is wrong, deck 1 in place of deck 0. The first bidder stays right,
         // so the failure can come only from the hand.
         r.Dealt("m5", {p.truth.deck[1], p.truth.deck[2], p.truth.deck[4], p.truth.deck[6], p.truth.deck[8]}, "opp",
                 p.reveal.seats[static_cast<std::size_t>(p.truth.firstSeat)]);
         p.record = r;
       },
       fd::Reason::seen},
      {"someone else asked the bid first",
       [](Played& p) {
         fd::Record r;
         r.Paired("m5", p.reveal.commitment, kMine);
         // Here the hand is right and the bidder is flipped: 1 - firstSeat turns seat 0 into 1 and
         // 1 into 0.
         r.Dealt("m5", {p.truth.deck[0], p.truth.deck[2], p.truth.deck[4], p.truth.deck[6], p.truth.deck[8]}, "opp",
                 p.reveal.seats[static_cast<std::size_t>(1 - p.truth.firstSeat)]);
         p.record = r;
       },
       fd::Reason::seen},
  };
  for (const auto& c : cases) {
    Played p = Play(false);
    c.tamper(p);
    const auto v = c.reason == fd::Reason::noReveal ? p.record.NoReveal() : p.record.Reveal(p.reveal, Catalogue(), kPerPlayer);
    EXPECT_EQ(v.mark, fd::Mark::failed) << c.label;
    EXPECT_EQ(v.reason, c.reason) << c.label << ": " << fd::ReasonKey(v.reason);
    EXPECT_STRNE(fd::ReasonKey(v.reason), "") << c.label;
    EXPECT_EQ(p.record.Summary().value("reason", ""), fd::ReasonKey(c.reason)) << c.label;
  }
}

TEST(FairDealCheck, AServerWithoutACommitmentGetsNoMark) {
  for (const char* commitment : {"", "abc", "not hex but sixty-four characters long, which it is, more or less ok"}) {
    fd::Record r;
    EXPECT_EQ(r.Paired("m5", commitment, kMine), "") << commitment;
    EXPECT_FALSE(r.Active());
    Played p = Play(false);
    // With no commitment accepted there is nothing to hold the server to, so even a sound reveal,
    // or none at all, gives no mark rather than a failure.
    EXPECT_EQ(r.Reveal(p.reveal, Catalogue(), kPerPlayer).mark, fd::Mark::none);
    EXPECT_EQ(r.NoReveal().mark, fd::Mark::none);
  }
}

// Every field of the reveal missing or of another kind: a verdict, never a crash; the
// fields the check rests on fail it.
TEST(FairDealCheck, MalformedRevealsFailWithoutACrash) {
  Played honest = Play(true);
  // The hands list is empty although cards were dealt, and this body is still verified below, so
  // the verdict does not rest on it.
  json good = {{"matchId", "m5"},
               {"commitment", honest.reveal.commitment},
               {"serverSeed", kServerSeed},
               {"clientSeeds", json::array({{{"userId", "me"}, {"clientSeed", kMine}}, {{"userId", "opp"}, {"clientSeed", kTheirs}}})},
               {"jointlySeeded", true},
               {"seats", {"me", "opp"}},
               {"deck", honest.truth.deck},
               {"hands", json::array()},
               {"firstBidder", "me"},
               {"turnIndex", 0}};
  {
    Played p = Play(true);
    // The unchanged body has to pass first; otherwise the failures below would prove nothing about
    // the field that was changed.
    EXPECT_EQ(p.record.Reveal(rec::MatchRevealResponse::FromText(good.dump()), Catalogue(), kPerPlayer).mark,
              fd::Mark::verified);
  }
  const std::vector<std::string> needed{"matchId", "serverSeed", "clientSeeds", "seats", "deck"};
  // Ten fields with six bodies each, one without the field and five with a wrong value, make 60
  // reveals. The 30 that touch a needed field must fail; the rest must only get some verdict.
  for (auto it = good.begin(); it != good.end(); ++it) {
    std::vector<json> bodies;
    json without = good;
    without.erase(it.key());
    bodies.push_back(without);
    for (const json& wrong : {json(5), json("x"), json::array({nullptr, 1, "x", json::object()}), json::object(), json()}) {
      json changed = good;
      changed[it.key()] = wrong;
      bodies.push_back(changed);
    }
    const bool isNeeded = std::find(needed.begin(), needed.end(), it.key()) != needed.end();
    for (const json& body : bodies) {
      Played p = Play(true);
      const auto v = p.record.Reveal(rec::MatchRevealResponse::FromText(body.dump()), Catalogue(), kPerPlayer);
      if (isNeeded) EXPECT_EQ(v.mark, fd::Mark::failed) << body.dump();
      else EXPECT_NE(v.mark, fd::Mark::none);
    }
  }
  for (const char* text : {"", "[1]", "null", "\"x\"", "{\"seats\":[\"me\",\"me\"]}"}) {
    Played p = Play(true);
    EXPECT_EQ(p.record.Reveal(rec::MatchRevealResponse::FromText(text), Catalogue(), kPerPlayer).mark, fd::Mark::failed);
  }
  // A catalogue of another size than the deck shown.
  Played p = Play(true);
  // The reveal is the honest one; only the card list differs, two cards against a whole deck, so
  // the reason must be the deck.
  EXPECT_EQ(p.record.Reveal(honest.reveal, {"dA", "d3"}, 1).reason, fd::Reason::deck);
}

}  // namespace
