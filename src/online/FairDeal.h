#pragma once
// Checking the deal of an online match by ourselves. With the pairing the server commits
// to a secret seed (its SHA-256); we answer with a random seed of our own; at the end it
// shows every seed, and we redo the shuffle (HMAC-SHA-256 in counter mode, Fisher-Yates;
// docs/fair-deal.md) and hold it against every card we saw, in the order we saw it.
//
// The server's words are untrusted here like everywhere: a malformed reveal is a failed
// check with its reason, never a crash.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>
#include <nlohmann/json.hpp>

namespace halvorn::socket::responses {

struct RevealedSeed {
  std::string userId;
  std::string clientSeed;
};
BOOST_DESCRIBE_STRUCT(RevealedSeed, (), (userId, clientSeed))

struct RevealedHand {
  std::string userId;
  std::vector<std::string> cards;
};
BOOST_DESCRIBE_STRUCT(RevealedHand, (), (userId, cards))

struct MatchRevealResponse {  // "matchReveal", once the match is over
  std::string matchId;
  std::string commitment;
  std::string serverSeed;
  std::vector<RevealedSeed> clientSeeds;
  bool jointlySeeded = false;
  std::vector<std::string> seats;
  std::vector<std::string> deck;  // the shuffle's order, as dealt
  std::vector<RevealedHand> hands;
  std::string firstBidder;
  int turnIndex = 0;
  static MatchRevealResponse FromText(std::string_view text);
};
BOOST_DESCRIBE_STRUCT(MatchRevealResponse, (),
                      (matchId, commitment, serverSeed, clientSeeds, jointlySeeded, seats, deck, hands, firstBidder,
                       turnIndex))

struct ClientSeedRequest {  // "clientSeed": our part of the deal, sent on the pairing
  std::string matchId;
  std::string clientSeed;
  std::string ToJson() const;
  nlohmann::ordered_json ToObject() const;
};
BOOST_DESCRIBE_STRUCT(ClientSeedRequest, (), (matchId, clientSeed))

}  // namespace halvorn::socket::responses

namespace online::fairdeal {

// Lower-case hex of SHA-256(bytes).
std::string Sha256Hex(std::string_view bytes);
// The bytes of a hex text (either case); nullopt when it is not one.
std::optional<std::string> FromHex(std::string_view hex);
std::string ToHex(std::string_view bytes);
// Two hex digests compared in constant time; false for anything that is not hex or
// differs in length.
bool SameDigest(std::string_view hexA, std::string_view hexB);
// 16 bytes from the operating system's random source, in hex; empty when it fails.
std::string NewClientSeed();

struct Shuffled {
  std::vector<std::string> deck;
  int firstSeat = 0;
  int turnIndex = 0;
  int noBidSuit = 0;
  int leaderSeat = 0;
};
// The deal the seeds give to `cardIds` (catalogue order); nullopt when a seed is no hex.
std::optional<Shuffled> Shuffle(std::string_view serverSeedHex, std::string_view matchId,
                                std::vector<std::string> clientSeedsHex, const std::vector<std::string>& cardIds,
                                int perPlayer);

enum class Reason {
  none,
  noReveal,      // the match ended and the seeds never came
  unreadable,    // the reveal is not for this match or cannot be read
  commitment,    // the server's seed does not hash to what it promised
  ownSeed,       // our seed is not among the ones used
  deck,          // the deck shown is not the seeds' shuffle
  seen,          // a card we saw is not where the shuffle puts it
  gap,           // part of the match went by while we were away
};
// The localization key of a reason's sentence.
const char* ReasonKey(Reason reason);

enum class Mark { none, verified, failed };
struct Verdict {
  Mark mark = Mark::none;
  Reason reason = Reason::none;
};

// What one player saw of one match, in order, and the check at its end.
class Record {
 public:
  // The pairing: a well-formed commitment starts a record and returns our seed to send
  // (empty: the server made no commitment, or no seed could be drawn, and nothing is
  // marked for this match).
  std::string Paired(const std::string& matchId, const std::string& commitment, std::string seed = NewClientSeed());
  bool Active() const { return active_; }
  const std::string& MatchId() const { return matchId_; }
  const std::string& Commitment() const { return commitment_; }
  const std::string& OwnSeed() const { return ownSeed_; }

  void Dealt(const std::string& matchId, const std::vector<std::string>& myCards, const std::string& opponentId,
             const std::string& firstBidder);
  void Played(const std::string& userId, const std::string& card);
  // turned: the card the bid turned ("" when nobody bid); winner: who took it ("" none).
  void BidSettled(const std::string& turned, const std::string& winner, const std::string& dominant);
  void TrickWon(bool mine);
  void Drew(const std::string& mine, const std::string& opponents);
  // The channel dropped during the match: what happened meanwhile was not seen.
  void Missed();

  // Checks the reveal against the record (the catalogue's first cards, dealt perPlayer
  // each). The verdict stays; a second reveal changes nothing.
  Verdict Reveal(const halvorn::socket::responses::MatchRevealResponse& reveal,
                 const std::vector<std::string>& cardIds, int perPlayer);
  // The match ended and no reveal came in time.
  Verdict NoReveal();
  const Verdict& Result() const { return verdict_; }
  bool Ended() const { return verdict_.mark != Mark::none; }
  // The seeds the reveal showed (kept with the verdict for the history).
  const halvorn::socket::responses::MatchRevealResponse& Revealed() const { return revealed_; }
  // What the opponent was dealt and then drew, in order, as the checked deal says; empty
  // unless the deal was verified.
  struct OpponentCards {
    std::vector<std::string> dealt;
    std::vector<std::string> drawn;
  };
  const OpponentCards& Opponent() const { return opponentCards_; }
  // What a match's history row keeps of the check: {"mark": "verified" | "failed" | "",
  // "reason": key, "matchId", "commitment", "serverSeed", "clientSeeds": [{userId,
  // clientSeed}], "jointlySeeded"}; null when the server made no promise for this match.
  nlohmann::json Summary() const;

 private:
  enum class Kind { dealt, played, bid, trick, drew };
  struct Seen {
    Kind kind;
    std::string who;
    std::string card;
    std::string other;
    std::vector<std::string> cards;
  };
  Reason Check(const halvorn::socket::responses::MatchRevealResponse& reveal, const std::vector<std::string>& cardIds,
               int perPlayer, OpponentCards* opponent = nullptr) const;
  bool active_ = false;
  bool missed_ = false;
  std::string matchId_;
  std::string commitment_;
  std::string ownSeed_;
  std::string opponentId_;
  std::vector<Seen> seen_;
  Verdict verdict_;
  halvorn::socket::responses::MatchRevealResponse revealed_;
  OpponentCards opponentCards_;
};

// The record of the current online match (one at a time).
Record& Current();
// Installed by the match screen: a verdict has come (shown if its result is up).
inline std::function<void()> onVerdict;

}  // namespace online::fairdeal
