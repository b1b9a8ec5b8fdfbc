/*
 * Checks that a match was dealt from a deck fixed by seeds, using only what this client received.
 * A keyed stream built from the server seed, the match id and the client seeds drives the shuffle,
 * so both ends can derive the same deal. Record is filled in match order: Paired stores the
 * promised digest and our seed, the event methods append what was seen, and Reveal or NoReveal
 * settles the verdict. Reveal derives the deck again and replays the stored events on it; the
 * first mismatch gives the reason.
 */
#include "online/FairDeal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "engine/json/Record.h"

namespace halvorn::socket::responses {
TQ_JSON_FROM_TEXT(MatchRevealResponse)
TQ_JSON_WRITERS(ClientSeedRequest)
}  // namespace halvorn::socket::responses

namespace online::fairdeal {
namespace rec = halvorn::socket::responses;

namespace {
// First field hashed into the stream's context: changing one character changes every deal derived
// from the same seeds.
constexpr std::string_view kContextLabel = "tarquell-deal-v1";
constexpr std::size_t kClientSeedBytes = 16;
// Indexed by noBidSuit, so the order is part of the deal: 0 is d, 1 c, 2 s and 3 h.
constexpr std::string_view kSuits = "dcsh";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Big-endian on any machine: 258 becomes the bytes 00 00 01 02.
void AppendU32(std::string& out, std::uint32_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
}
// The length goes first so that neighbouring fields cannot run together: "ab" then "c" hashes
// differently from "a" then "bc".
void AppendField(std::string& out, std::string_view bytes) {
  AppendU32(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

// The words of HMAC-SHA-256(key, context || counter), block after block.
class Stream {
 public:
  Stream(std::string key, std::string context) : key_(std::move(key)), context_(std::move(context)) {}
  std::uint32_t Word() {
    // A block holds eight words of four bytes. at_ starts at 8, so the first call computes the
    // block for counter 0.
    if (at_ == 8) Next();
    const unsigned char* p = block_.data() + 4 * at_++;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }
  // Uniform in [0, n) by rejection, n >= 1.
  int Below(std::uint32_t n) {
    // The largest multiple of n within 2^32. Words at or above it are drawn again, since a plain
    // remainder would favour small results. For n = 52 the limit is 4294967248, so the top 48
    // words are refused; for a power of two none are. A refused word is still used up, so both
    // ends must reject alike to stay in step.
    const std::uint64_t limit = ((std::uint64_t{1} << 32) / n) * n;
    for (;;) {
      const std::uint32_t w = Word();
      if (w < limit) return static_cast<int>(w % n);
    }
  }

 private:
  void Next() {
    std::string message = context_;
    AppendU32(message, counter_++);
    unsigned int length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), block_.data(), &length);
    at_ = 0;
  }
  std::string key_;
  std::string context_;
  std::uint32_t counter_ = 0;
  std::array<unsigned char, 32> block_{};
  int at_ = 8;
};

// Lowers the hex in place and fails on the first character that is not hex. An odd length passes
// here and is caught later by FromHex.
bool Lowered(std::string& s) {
  for (char& c : s) {
    if (HexDigit(c) < 0) return false;
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return true;
}
}  // namespace

// Takes raw bytes, so a seed held as hex has to be decoded before it is hashed, as Check does.
std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

// Accepts either case. Empty input gives an empty string, not nullopt; "4a" gives the byte 4 * 16
// + 10 = 74.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char shifted right would index before the digits.
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Compares the decoded bytes, so the case of the hex does not count. Empty or undecodable digests
// never match, not even each other.
bool SameDigest(std::string_view hexA, std::string_view hexB) {
  const auto a = FromHex(hexA), b = FromHex(hexB);
  if (!a || !b || a->size() != b->size() || a->empty()) return false;
  return CRYPTO_memcmp(a->data(), b->data(), a->size()) == 0;
}

// Gives 32 lowercase hex characters, or an empty string when the random source fails; Paired
// refuses an empty seed.
std::string NewClientSeed() {
  std::array<unsigned char, kClientSeedBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  return ToHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<Shuffled> Shuffle(std::string_view serverSeedHex, std::string_view matchId,
                                std::vector<std::string> clientSeedsHex, const std::vector<std::string>& cardIds,
                                int perPlayer) {
  const auto key = FromHex(serverSeedHex);
  if (!key) return std::nullopt;
  std::string context;
  AppendField(context, kContextLabel);
  AppendField(context, matchId);
  for (auto& s : clientSeedsHex)
    if (!Lowered(s)) return std::nullopt;
  // Sorting after lowering makes the deal independent of the order in which the seeds arrive and
  // of their case. Equal seeds are both kept.
  std::sort(clientSeedsHex.begin(), clientSeedsHex.end());
  for (const auto& s : clientSeedsHex) {
    const auto bytes = FromHex(s);
    if (!bytes) return std::nullopt;
    AppendField(context, *bytes);
  }
  Stream stream(*key, std::move(context));
  Shuffled out;
  out.deck = cardIds;
  // Fisher-Yates from the last card down: 52 cards take 51 draws, Below(52) to Below(2). The
  // starting order of cardIds therefore decides the result as much as the seeds do. Decks of no
  // card or one draw nothing.
  for (std::size_t i = out.deck.size(); i-- > 1;) {
    const auto j = static_cast<std::size_t>(stream.Below(static_cast<std::uint32_t>(i + 1)));
    std::swap(out.deck[i], out.deck[j]);
  }
  // The cards left after both hands: 52 cards at 6 each leave 40, so turnIndex falls in 0 to 39.
  // The floor of 1 keeps Below's precondition when the hands use up the deck.
  const long stock = std::max<long>(1, static_cast<long>(out.deck.size()) - 2L * std::max(0, perPlayer));
  // These four draws share the stream with the shuffle, so swapping two of them would change the
  // deal.
  out.firstSeat = stream.Below(2);
  out.turnIndex = stream.Below(static_cast<std::uint32_t>(stock));
  out.noBidSuit = stream.Below(4);
  out.leaderSeat = stream.Below(2);
  return out;
}

const char* ReasonKey(Reason reason) {
  switch (reason) {
    case Reason::noReveal: return "dealNoReveal";
    case Reason::unreadable: return "dealUnreadable";
    case Reason::commitment: return "dealCommitment";
    case Reason::ownSeed: return "dealOwnSeed";
    case Reason::deck: return "dealDeck";
    case Reason::seen: return "dealSeen";
    case Reason::gap: return "dealGap";
    case Reason::none: break;
  }
  return "";
}

// ---- the record ----

std::string Record::Paired(const std::string& matchId, const std::string& commitment, std::string seed) {
  *this = Record();
  // 32 bytes of digest, in hex, or there is no promise to hold the server to.
  if (matchId.empty() || commitment.size() != 64 || !FromHex(commitment) || seed.empty()) return {};
  // Reached only with a usable promise. Until then the event methods store nothing and Summary is
  // null.
  active_ = true;
  matchId_ = matchId;
  commitment_ = commitment;
  ownSeed_ = std::move(seed);
  return ownSeed_;
}

void Record::Dealt(const std::string& matchId, const std::vector<std::string>& myCards, const std::string& opponentId,
                   const std::string& firstBidder) {
  // Once there is a verdict, later events are ignored.
  if (!active_ || Ended()) return;
  // A deal of another match than the one promised cannot be checked against it.
  if (matchId != matchId_ || !seen_.empty()) missed_ = true;
  opponentId_ = opponentId;
  // The fields of an event change meaning with its kind: here the second is the first bidder, for
  // a bid it is the winner, for a trick "me" or empty.
  seen_.push_back({Kind::dealt, firstBidder, {}, {}, myCards});
}
void Record::Played(const std::string& userId, const std::string& card) {
  if (active_ && !Ended()) seen_.push_back({Kind::played, userId, card, {}, {}});
}
void Record::BidSettled(const std::string& turned, const std::string& winner, const std::string& dominant) {
  if (active_ && !Ended()) seen_.push_back({Kind::bid, winner, turned, dominant, {}});
}
void Record::TrickWon(bool mine) {
  if (active_ && !Ended()) seen_.push_back({Kind::trick, mine ? "me" : "", {}, {}, {}});
}
void Record::Drew(const std::string& mine, const std::string& opponents) {
  if (active_ && !Ended()) seen_.push_back({Kind::drew, {}, mine, opponents, {}});
}
// Marks a hole in the events. Check then answers gap instead of replaying, because a replay with a
// missing step would blame the deal for it.
void Record::Missed() {
  if (active_ && !Ended()) missed_ = true;
}

Verdict Record::NoReveal() {
  if (active_ && !Ended()) verdict_ = {Mark::failed, Reason::noReveal};
  return verdict_;
}

Verdict Record::Reveal(const rec::MatchRevealResponse& reveal, const std::vector<std::string>& cardIds, int perPlayer) {
  if (!active_ || Ended()) return verdict_;
  // Filled in a local first, because Check may fail halfway through the replay with some of the
  // opponent's cards already written.
  OpponentCards cards;
  const Reason reason = Check(reveal, cardIds, perPlayer, &cards);
  // Kept after a failure too, so that Summary can show the seeds that did not hold.
  revealed_ = reveal;
  verdict_ = {reason == Reason::none ? Mark::verified : Mark::failed, reason};
  // Only a deal that held against everything we saw tells what the opponent held.
  if (reason == Reason::none) opponentCards_ = std::move(cards);
  return verdict_;
}

// The order of the checks decides which reason is reported: match id, commitment, seeds, deck,
// gap, then the replay.
Reason Record::Check(const rec::MatchRevealResponse& reveal, const std::vector<std::string>& cardIds, int perPlayer,
                     OpponentCards* opponent) const {
  if (reveal.matchId != matchId_) return Reason::unreadable;
  const auto serverSeed = FromHex(reveal.serverSeed);
  if (!serverSeed || !SameDigest(Sha256Hex(*serverSeed), commitment_)) return Reason::commitment;
  std::vector<std::string> seeds;
  bool ours = false;
  for (const auto& s : reveal.clientSeeds) {
    std::string seed = s.clientSeed;
    if (!Lowered(seed)) return Reason::unreadable;
    ours = ours || seed == ownSeed_;
    seeds.push_back(std::move(seed));
  }
  // Without our own seed in the mix, the deal could have been settled without any say of ours.
  if (!ours) return Reason::ownSeed;
  const auto truth = Shuffle(reveal.serverSeed, reveal.matchId, seeds, cardIds, perPlayer);
  if (!truth) return Reason::unreadable;
  // The order counts, not only the set of cards.
  if (reveal.deck != truth->deck) return Reason::deck;
  if (missed_) return Reason::gap;

  // Replays the match on the seeds' deck: every card we saw must be where it puts it.
  const auto& seats = reveal.seats;
  if (seats.size() != 2 || seats[0] == seats[1]) return Reason::unreadable;
  // A seat is the index into seats; ours is whichever one the opponent named at the deal does not
  // hold.
  const int opponentSeat = seats[0] == opponentId_ ? 0 : seats[1] == opponentId_ ? 1 : -1;
  if (opponentSeat < 0) return Reason::unreadable;
  const int mySeat = 1 - opponentSeat;
  const auto seatOf = [&](const std::string& id) { return id == seats[0] ? 0 : id == seats[1] ? 1 : -1; };

  const auto& deck = truth->deck;
  const std::size_t dealt = std::min(deck.size(), static_cast<std::size_t>(2 * std::max(0, perPlayer)));
  std::array<std::vector<std::string>, 2> hands;
  // Cards go out alternately, even positions to seat 0 and odd ones to seat 1. At 6 each,
  // positions 0 to 11 are dealt and the stock starts at 12.
  for (std::size_t i = 0; i < dealt; ++i) hands[i % 2].push_back(deck[i]);
  std::deque<std::string> stock(deck.begin() + static_cast<std::ptrdiff_t>(dealt), deck.end());
  // Copied now, since the replay takes cards out of the hands and adds others.
  if (opponent) opponent->dealt = hands[opponentSeat];
  // Cards played before the bid is settled, out of the hand but still to be returned or exchanged.
  std::array<std::string, 2> bidCards;
  bool bidOver = false;
  std::array<std::string, 2> drawn;  // the cards the last trick's draw gave each seat
  bool drawDue = false;
  const auto take = [](std::vector<std::string>& hand, const std::string& card) {
    auto it = std::find(hand.begin(), hand.end(), card);
    if (it == hand.end()) return false;
    hand.erase(it);
    return true;
  };

  for (const auto& e : seen_) {
    switch (e.kind) {
      case Kind::dealt: {
        // Sorted copies, so the order in which the hand was received does not matter.
        auto mine = e.cards, expected = hands[mySeat];
        std::sort(mine.begin(), mine.end());
        std::sort(expected.begin(), expected.end());
        if (mine != expected || seatOf(e.who) != truth->firstSeat) return Reason::seen;
        break;
      }
      case Kind::played: {
        const int seat = seatOf(e.who);
        // The opponent's plays are held to the derived hand as well, so a card it could not have
        // had shows up here.
        if (seat < 0 || !take(hands[seat], e.card)) return Reason::seen;
        if (!bidOver) bidCards[seat] = e.card;
        break;
      }
      case Kind::bid: {
        bidOver = true;
        const std::string& turned = e.card;
        const int winner = seatOf(e.who);
        // No turned card: the dominant suit must be the one the seeds chose, so noBidSuit 2
        // expects "s".
        if (turned.empty()) {
          if (e.other.size() != 1 || e.other[0] != kSuits[static_cast<std::size_t>(truth->noBidSuit)])
            return Reason::seen;
        } else {
          if (stock.empty()) return Reason::seen;
          // With 52 cards at 6 each, turnIndex 17 is stock[17], the deck's position 29. The
          // remainder keeps the index inside the stock.
          const auto at = static_cast<std::size_t>(truth->turnIndex) % stock.size();
          if (stock[at] != turned) return Reason::seen;
          stock.erase(stock.begin() + static_cast<std::ptrdiff_t>(at));
          if (winner >= 0 && bidCards[winner].empty()) return Reason::seen;
          // The winner trades its bid card for the turned one, and that bid card goes to the
          // bottom of the stock. Clearing it keeps the loop below from also putting it back in the
          // hand. With no winner the turned card itself goes to the bottom.
          if (winner >= 0) {
            stock.push_back(bidCards[winner]);
            hands[winner].push_back(turned);
            bidCards[winner].clear();
          } else {
            stock.push_back(turned);
          }
        }
        for (int s = 0; s < 2; ++s)
          if (!bidCards[s].empty()) hands[s].push_back(bidCards[s]);
        bidCards = {};
        break;
      }
      case Kind::trick: {
        const int winner = e.who == "me" ? mySeat : opponentSeat;
        drawn = {};
        // The winner draws first, so the order decides who gets which card; with one card left
        // only the winner draws.
        for (int seat : {winner, 1 - winner}) {
          if (stock.empty()) break;
          drawn[seat] = stock.front();
          hands[seat].push_back(stock.front());
          stock.pop_front();
        }
        // Allows one draw report per trick, and none once the stock has run out.
        drawDue = !drawn[winner].empty();
        if (opponent && !drawn[opponentSeat].empty()) opponent->drawn.push_back(drawn[opponentSeat]);
        break;
      }
      case Kind::drew:
        if (!drawDue || e.card != drawn[mySeat]) return Reason::seen;
        // An empty card means the opponent's draw was not shown to us, so there is nothing to
        // compare.
        if (!e.other.empty() && e.other != drawn[opponentSeat]) return Reason::seen;
        drawDue = false;
        break;
    }
  }
  return Reason::none;
}

// Null while no promise is held. Before a verdict the mark is empty, and the seeds stay empty
// until a reveal arrives.
nlohmann::json Record::Summary() const {
  if (!active_) return nullptr;
  nlohmann::json seeds = nlohmann::json::array();
  for (const auto& s : revealed_.clientSeeds) seeds.push_back({{"userId", s.userId}, {"clientSeed", s.clientSeed}});
  const char* mark = verdict_.mark == Mark::verified ? "verified" : verdict_.mark == Mark::failed ? "failed" : "";
  return {{"mark", mark},
          {"reason", ReasonKey(verdict_.reason)},
          {"matchId", matchId_},
          {"commitment", commitment_},
          {"serverSeed", revealed_.serverSeed},
          {"clientSeeds", seeds},
          {"jointlySeeded", revealed_.jointlySeeded}};
}

// One record for the whole program, created on first use; Paired clears it for the next match.
Record& Current() {
  static Record record;
  return record;
}

}  // namespace online::fairdeal
