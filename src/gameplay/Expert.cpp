#include "gameplay/Expert.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace gameplay {
namespace {

constexpr int kMaxCards = 64;
using Mask = std::uint64_t;
inline Mask Bit(int i) { return Mask{1} << i; }
inline int Count(Mask m) { return __builtin_popcountll(m); }
inline int First(Mask m) { return __builtin_ctzll(m); }

TurnHandler OtherSide(TurnHandler side) {
  return side == TurnHandler::myTurn ? TurnHandler::opponentTurn : TurnHandler::myTurn;
}

// Small and fast; the search draws millions of numbers a second.
class SearchRng {
 public:
  explicit SearchRng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // [0, n) for n > 0.
  int Below(int n) { return static_cast<int>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32); }

 private:
  std::uint64_t s_;
};

int NthBit(Mask m, int n) {
  while (n-- > 0) m &= m - 1;
  return First(m);
}
int RandomBit(Mask m, SearchRng& r) { return NthBit(m, r.Below(Count(m))); }

// The cards of one search by index, and the facts of the match that never change in it.
// Seat 0 is the side that searches, seat 1 the other.
struct Cards {
  std::vector<CardFace> faces;
  std::array<CardSuite, kMaxCards> suit{};
  std::array<int, kMaxCards> points{};
  std::array<int, kMaxCards> value{};
  CardSuite dominant = CardSuite::none;
  int playerSeat = 0;  // the seat of the player (TurnHandler::myTurn): the tie rule and the draw order
  int totalPoints = 0;

  // Index of the card, added when new; -1 when the table is full.
  int Add(const CardFace& c) {
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (faces[i].id == c.id) return static_cast<int>(i);
    if (faces.size() >= kMaxCards) return -1;
    const int i = static_cast<int>(faces.size());
    faces.push_back(c);
    suit[static_cast<std::size_t>(i)] = c.suite;
    points[static_cast<std::size_t>(i)] = c.points;
    value[static_cast<std::size_t>(i)] = c.value;
    totalPoints += c.points;
    return i;
  }
  int Index(const std::string& id) const {
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (faces[i].id == id) return static_cast<int>(i);
    return -1;
  }
  bool Dominant(int c) const { return suit[static_cast<std::size_t>(c)] == dominant; }
  int Points(int c) const { return points[static_cast<std::size_t>(c)]; }
  // The order in which cards are given away: no trump before a trump, then fewer points,
  // then the lower value.
  int Cost(int c) const { return (Dominant(c) ? 10000 : 0) + Points(c) * 64 + value[static_cast<std::size_t>(c)]; }

  // The seat that takes the trick, by the one trick rule.
  int Winner(int led, int ledSeat, int answer) const {
    const bool playerLed = ledSeat == playerSeat;
    const CardFace& mine = faces[static_cast<std::size_t>(playerLed ? led : answer)];
    const CardFace& theirs = faces[static_cast<std::size_t>(playerLed ? answer : led)];
    const TurnHandler w = DecideTrick(mine, theirs, dominant, playerLed ? TurnHandler::myTurn : TurnHandler::opponentTurn);
    return w == TurnHandler::myTurn ? playerSeat : playerSeat ^ 1;
  }
  int Cheapest(Mask m) const {
    int best = First(m), bestCost = Cost(best);
    for (Mask rest = m & (m - 1); rest; rest &= rest - 1) {
      const int c = First(rest);
      if (Cost(c) < bestCost) best = c, bestCost = Cost(c);
    }
    return best;
  }
};

// One deal with every card placed: the position the search plays on.
struct Position {
  std::array<Mask, 2> hand{};
  int table = -1;  // the card led in the open trick
  int tableSeat = 0;
  int toMove = 0;
  std::array<int, 2> score{};
  int deckPos = 0, deckLen = 0;
  std::array<std::uint8_t, kMaxCards> deck{};

  bool Over() const { return hand[static_cast<std::size_t>(toMove)] == 0; }
  Mask Moves() const { return hand[static_cast<std::size_t>(toMove)]; }

  // Plays a card of the side to move; returns the points seat 0 took with it.
  int Play(const Cards& cards, int card) {
    hand[static_cast<std::size_t>(toMove)] &= ~Bit(card);
    if (table < 0) {
      table = card;
      tableSeat = toMove;
      toMove ^= 1;
      return 0;
    }
    const int w = cards.Winner(table, tableSeat, card);
    const int pts = cards.Points(table) + cards.Points(card);
    score[static_cast<std::size_t>(w)] += pts;
    table = -1;
    toMove = w;
    // The player draws first, as the match does; nothing once both hands are empty.
    if ((hand[0] | hand[1]) != 0) {
      for (int seat : {cards.playerSeat, cards.playerSeat ^ 1})
        if (deckPos < deckLen) hand[static_cast<std::size_t>(seat)] |= Bit(deck[static_cast<std::size_t>(deckPos++)]);
    }
    return w == 0 ? pts : 0;
  }
};

// The quick policy that plays a sampled deal to its end: lead the cheapest card; answer
// by taking with a card of the led suit when one wins, with the cheapest trump when the
// trick is worth it, else give the cheapest card. Now and then any card, so that the
// search does not trust one line of play.
int PolicyMove(const Cards& cards, const Position& p, SearchRng& r) {
  const Mask m = p.Moves();
  if ((r.Next() & 7) == 0) return RandomBit(m, r);
  if (p.table < 0) return cards.Cheapest(m);
  int follow = -1, trump = -1;
  for (Mask rest = m; rest; rest &= rest - 1) {
    const int c = First(rest);
    if (cards.Winner(p.table, p.tableSeat, c) != p.toMove) continue;
    if (cards.suit[static_cast<std::size_t>(c)] == cards.suit[static_cast<std::size_t>(p.table)] && !cards.Dominant(c)) {
      if (follow < 0 || cards.Points(c) > cards.Points(follow)) follow = c;
    } else if (trump < 0 || cards.Cost(c) < cards.Cost(trump)) {
      trump = c;
    }
  }
  if (follow >= 0) return follow;
  if (trump >= 0 && cards.Points(p.table) + cards.Points(trump) >= 4) return trump;
  return cards.Cheapest(m);
}

// The search's view in card indices.
struct Problem {
  Cards cards;
  Mask mine = 0;
  Mask otherKnown = 0;
  std::vector<std::uint8_t> pool;  // the unseen cards
  int otherUnknown = 0;            // cards of the other hand not seen
  int deckSize = 0;
  int led = -1;
  std::array<int, 2> score{};
  bool ok = false;

  explicit Problem(const SideView& v) {
    cards.dominant = v.dominant;
    cards.playerSeat = v.side == TurnHandler::myTurn ? 0 : 1;
    ok = true;
    for (const auto& c : v.hand)
      if (c.Known()) {
        const int i = cards.Add(c);
        ok = ok && i >= 0;
        if (i >= 0) mine |= Bit(i);
      }
    for (const auto& c : v.otherKnown) {
      const int i = cards.Add(c);
      ok = ok && i >= 0;
      if (i >= 0 && !(mine & Bit(i))) otherKnown |= Bit(i);
    }
    if (v.led.Known()) {
      led = cards.Add(v.led);
      ok = ok && led >= 0;
    }
    for (const auto& c : v.unseen) {
      const int i = cards.Add(c);
      ok = ok && i >= 0;
      const bool placed = i >= 0 && ((mine | otherKnown) & Bit(i) || i == led);
      if (i >= 0 && !placed && std::find(pool.begin(), pool.end(), i) == pool.end())
        pool.push_back(static_cast<std::uint8_t>(i));
    }
    // A view whose counts do not add up still plays: the sampled deals give the other
    // hand and the deck what the pool holds, never more.
    otherUnknown = std::clamp(v.otherHandSize - Count(otherKnown), 0, static_cast<int>(pool.size()));
    deckSize = std::clamp(v.deckSize, 0, static_cast<int>(pool.size()) - otherUnknown);
    score = {v.score, v.otherScore};
    ok = ok && mine != 0;
  }

  // Nothing hidden: the other hand is known and the deck is empty.
  bool Exact() const { return deckSize == 0 && otherUnknown == static_cast<int>(pool.size()); }

  void Deal(Position& p, SearchRng& r, std::vector<std::uint8_t>& scratch) const {
    scratch = pool;
    const int need = otherUnknown + deckSize;
    for (int i = 0; i < need; ++i) {
      const int j = i + r.Below(static_cast<int>(scratch.size()) - i);
      std::swap(scratch[static_cast<std::size_t>(i)], scratch[static_cast<std::size_t>(j)]);
    }
    p = Position{};
    p.hand[0] = mine;
    p.hand[1] = otherKnown;
    for (int i = 0; i < otherUnknown; ++i) p.hand[1] |= Bit(scratch[static_cast<std::size_t>(i)]);
    for (int i = 0; i < deckSize; ++i) p.deck[static_cast<std::size_t>(i)] = scratch[static_cast<std::size_t>(otherUnknown + i)];
    p.deckLen = deckSize;
    p.score = score;
    if (led >= 0) {
      p.table = led;
      p.tableSeat = 1;
    }
    p.toMove = 0;
  }
};

// ---- Exact endgame ------------------------------------------------------------------

class Solver {
 public:
  explicit Solver(const Cards& cards) : cards_(cards) {}

  // The points seat 0 still takes from `p` with best play by both.
  int Value(const Position& p, int alpha, int beta) {
    if (p.Over()) return 0;
    const Key key{p.hand[0], p.hand[1], p.table, p.toMove};
    if (auto it = table_.find(key); it != table_.end()) {
      const Entry& e = it->second;
      if (e.bound == Bound::exact) return e.value;
      if (e.bound == Bound::lower) alpha = std::max(alpha, e.value);
      if (e.bound == Bound::upper) beta = std::min(beta, e.value);
      if (alpha >= beta) return e.value;
    }
    const int alpha0 = alpha, beta0 = beta;
    const bool maximize = p.toMove == 0;
    int best = maximize ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    for (int c : Ordered(p.Moves())) {
      Position q = p;
      const int gain = q.Play(cards_, c);
      const int v = gain + Value(q, alpha - gain, beta - gain);
      if (maximize) {
        best = std::max(best, v);
        alpha = std::max(alpha, v);
      } else {
        best = std::min(best, v);
        beta = std::min(beta, v);
      }
      if (alpha >= beta) break;
    }
    const Bound bound = best <= alpha0 ? Bound::upper : best >= beta0 ? Bound::lower : Bound::exact;
    table_[key] = {best, bound};
    return best;
  }

  // The best card of seat 0 and its value; the first of equal cards in hand order.
  std::pair<int, int> Best(const Position& p) {
    int bestCard = -1, best = std::numeric_limits<int>::min();
    for (Mask m = p.Moves(); m; m &= m - 1) {
      const int c = First(m);
      Position q = p;
      const int gain = q.Play(cards_, c);
      const int v = gain + Value(q, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
      if (v > best) best = v, bestCard = c;
    }
    return {bestCard, best};
  }

 private:
  enum class Bound : std::uint8_t { exact, lower, upper };
  struct Key {
    Mask a, b;
    int table, toMove;
    bool operator==(const Key& o) const { return a == o.a && b == o.b && table == o.table && toMove == o.toMove; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = k.a * 0x9e3779b97f4a7c15ULL ^ (k.b + 0x632be59bd9b4e019ULL) * 0xc2b2ae3d27d4eb4fULL;
      h ^= static_cast<std::uint64_t>(k.table + 1) << 7 ^ static_cast<std::uint64_t>(k.toMove);
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  struct Entry {
    int value;
    Bound bound;
  };

  // Cards worth more first: they decide most, so the window closes sooner.
  std::vector<int> Ordered(Mask m) const {
    std::vector<int> out;
    for (; m; m &= m - 1) out.push_back(First(m));
    std::sort(out.begin(), out.end(), [&](int x, int y) { return cards_.Cost(x) > cards_.Cost(y); });
    return out;
  }

  const Cards& cards_;
  std::unordered_map<Key, Entry, KeyHash> table_;
};

// ---- Information-set Monte Carlo tree search ------------------------------------------

// A node is one card played by `mover` after its parent's line. Children are kept in a
// list; a child counts the iterations in which its card was there to be played, so that
// cards held in few sampled deals are not judged by the deals that lacked them.
struct Node {
  int child = -1, sibling = -1;
  double reward = 0;  // summed, for the mover
  std::uint32_t visits = 0, available = 0;
  std::uint8_t card = 0, mover = 0;
};

class Tree {
 public:
  explicit Tree(const Problem& problem) : problem_(problem) {}

  // Each iteration: a sampled deal, a walk down the tree over the cards that deal allows,
  // one new node, the policy to the end, and the outcome counted up the walk. With
  // `evenRoot` every card of the hand is tried in turn at the root (for estimates that can
  // be compared); else the root is chosen like every other node.
  void Run(std::uint64_t seed, const ExpertBudget& budget, bool evenRoot) {
    SearchRng r(seed);
    nodes_.clear();
    nodes_.reserve(static_cast<std::size_t>(std::max(budget.iterations, 0)) + 1);
    nodes_.push_back(Node{});
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> path;
    std::vector<std::uint8_t> scratch;
    std::vector<int> rootCards;
    for (Mask m = problem_.mine; m; m &= m - 1) rootCards.push_back(First(m));
    const Cards& cards = problem_.cards;
    for (int it = 0; it < budget.iterations; ++it) {
      if (budget.seconds > 0 && (it & 31) == 31 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= budget.seconds)
        break;
      Position p;
      problem_.Deal(p, r, scratch);
      path.clear();
      int node = 0;
      bool expanded = false;
      while (!p.Over()) {
        const int forced = evenRoot && node == 0 ? rootCards[static_cast<std::size_t>(it) % rootCards.size()] : -1;
        const int next = Select(node, p, r, forced, expanded);
        p.Play(cards, nodes_[static_cast<std::size_t>(next)].card);
        path.push_back(next);
        node = next;
        if (expanded) break;
      }
      while (!p.Over()) p.Play(cards, PolicyMove(cards, p, r));
      const double u = Utility(p);
      for (int n : path) {
        Node& x = nodes_[static_cast<std::size_t>(n)];
        ++x.visits;
        x.reward += x.mover == 0 ? u : 1 - u;
      }
      if (!path.empty()) {
        auto& s = stats_[nodes_[static_cast<std::size_t>(path.front())].card];
        const double final = p.score[0];
        s.sum += final;
        s.squares += final * final;
        ++s.count;
      }
      ++iterations_;
    }
  }

  // The root card tried most; the first in hand order among equals.
  int MostVisited() const {
    int best = -1;
    std::uint32_t visits = 0;
    for (int c = nodes_.empty() ? -1 : nodes_[0].child; c >= 0; c = nodes_[static_cast<std::size_t>(c)].sibling) {
      const Node& n = nodes_[static_cast<std::size_t>(c)];
      if (best < 0 || n.visits > visits || (n.visits == visits && n.card < nodes_[static_cast<std::size_t>(best)].card))
        best = c, visits = n.visits;
    }
    return best < 0 ? First(problem_.mine) : nodes_[static_cast<std::size_t>(best)].card;
  }

  struct Stat {
    double sum = 0, squares = 0;
    int count = 0;
  };
  const Stat& StatOf(int card) { return stats_[static_cast<std::size_t>(card)]; }

 private:
  // Margin and outcome both count: a won match is worth more than its points, and among
  // won (or lost) ones more points are better. In [0, 1] for seat 0.
  double Utility(const Position& p) const {
    const int total = std::max(p.score[0] + p.score[1], 1);
    const int margin = p.score[0] - p.score[1];
    const double outcome = margin > 0 ? 1 : margin < 0 ? -1 : 0;
    const double share = std::clamp(static_cast<double>(margin) / total, -1.0, 1.0);
    return 0.5 + 0.5 * (0.5 * outcome + 0.5 * share);
  }

  int Select(int node, const Position& p, SearchRng& r, int forced, bool& expanded) {
    const Mask moves = p.Moves();
    Mask tried = 0;
    int best = -1;
    double bestScore = -1;
    for (int c = nodes_[static_cast<std::size_t>(node)].child; c >= 0; c = nodes_[static_cast<std::size_t>(c)].sibling) {
      Node& n = nodes_[static_cast<std::size_t>(c)];
      if (!(moves & Bit(n.card))) continue;
      tried |= Bit(n.card);
      ++n.available;
      if (forced >= 0) {
        if (n.card == forced) best = c;
        continue;
      }
      const double score = n.reward / n.visits + kExplore * std::sqrt(std::log(static_cast<double>(n.available)) / n.visits);
      if (score > bestScore) bestScore = score, best = c;
    }
    const Mask untried = moves & ~tried;
    if (forced >= 0 ? best < 0 : untried != 0) {
      const int card = forced >= 0 ? forced : RandomBit(untried, r);
      Node n;
      n.card = static_cast<std::uint8_t>(card);
      n.mover = static_cast<std::uint8_t>(p.toMove);
      n.available = 1;
      n.sibling = nodes_[static_cast<std::size_t>(node)].child;
      nodes_.push_back(n);
      const int id = static_cast<int>(nodes_.size()) - 1;
      nodes_[static_cast<std::size_t>(node)].child = id;
      expanded = true;
      return id;
    }
    return best;
  }

  static constexpr double kExplore = 0.7;
  const Problem& problem_;
  std::vector<Node> nodes_;
  std::array<Stat, kMaxCards> stats_{};
  int iterations_ = 0;
};

const CardFace* FindIn(const std::vector<CardFace>& cards, const std::string& id) {
  for (const auto& c : cards)
    if (c.id == id) return &c;
  return nullptr;
}

// A bid card comes back to a hand (or is swapped for the revealed one): give the cheapest.
// The answer to a bid card must be of another suit while the hand holds one.
std::string BidCard(const SideView& v) {
  const CardFace* best = nullptr;
  auto cost = [&](const CardFace& c) { return (c.suite == v.dominant ? 10000 : 0) + c.points * 64 + c.value; };
  for (int pass = 0; pass < 2 && !best; ++pass)
    for (const auto& c : v.hand) {
      if (!c.Known()) continue;
      if (pass == 0 && v.led.Known() && c.suite == v.led.suite) continue;
      if (!best || cost(c) < cost(*best)) best = &c;
    }
  return best ? best->id : std::string();
}

std::string FirstKnown(const SideView& v) {
  for (const auto& c : v.hand)
    if (c.Known()) return c.id;
  return {};
}

}  // namespace

SideView ViewOf(const Match& match, TurnHandler side, const std::vector<CardFace>& deck) {
  SideView v;
  v.side = side;
  v.dominant = match.Dominant();
  v.bid = match.InBid();
  const TurnHandler other = OtherSide(side);
  std::vector<std::string> seen;
  for (const auto& c : match.Hand(side))
    if (c.Known()) {
      v.hand.push_back(c);
      seen.push_back(c.id);
    }
  for (const auto& p : match.Table()) {
    seen.push_back(p.card.id);
    if (p.side == other) v.led = p.card;
  }
  for (const auto& t : match.Tricks()) {
    seen.push_back(t.myCardId);
    seen.push_back(t.opponentCardId);
  }
  auto isSeen = [&](const std::string& id) { return std::find(seen.begin(), seen.end(), id) != seen.end(); };
  // Where the bid's cards went is public; the one the other side took back stays known
  // until it is played. One that went into the deck may since have been drawn by either,
  // so it counts as unseen again.
  const BidCards& bid = match.LastBidCards();
  if (bid.outcome != BidOutcome::none) {
    const bool otherIsPlayer = other == TurnHandler::myTurn;
    const bool otherTook = bid.outcome == (otherIsPlayer ? BidOutcome::playerTakes : BidOutcome::opponentTakes);
    const CardFace& toOther = otherTook ? bid.revealed : (otherIsPlayer ? bid.mine : bid.theirs);
    if (toOther.Known() && !isSeen(toOther.id)) {
      v.otherKnown.push_back(toOther);
      seen.push_back(toOther.id);
    }
  }
  for (const auto& c : deck)
    if (c.Known() && !isSeen(c.id)) v.unseen.push_back(c);
  v.otherHandSize = static_cast<int>(match.Hand(other).size());
  v.deckSize = static_cast<int>(match.Deck().size());
  v.score = match.Score(side);
  v.otherScore = match.Score(other);
  return v;
}

std::string Expert::Choose(const SideView& view, std::uint64_t seed, const ExpertBudget& budget) {
  if (view.bid) return BidCard(view);
  Problem problem(view);
  if (!problem.ok) return FirstKnown(view);
  if (Count(problem.mine) == 1) return problem.cards.faces[static_cast<std::size_t>(First(problem.mine))].id;
  if (problem.Exact()) {
    EndgameSolution s;
    if (SolveEndgame(view, s)) return s.best;
  }
  Tree tree(problem);
  ExpertBudget b = budget;
  b.iterations = std::max(b.iterations, 1);
  tree.Run(seed, b, false);
  return problem.cards.faces[static_cast<std::size_t>(tree.MostVisited())].id;
}

std::vector<CardEstimate> Expert::Estimate(const SideView& view, std::uint64_t seed, const ExpertBudget& budget) {
  std::vector<CardEstimate> out;
  Problem problem(view);
  if (!problem.ok || view.bid) return out;
  if (problem.Exact()) {
    // Nothing hidden: every card's value is exact.
    Position p;
    std::vector<std::uint8_t> scratch;
    SearchRng r(seed);
    problem.Deal(p, r, scratch);
    Solver solver(problem.cards);
    for (Mask m = problem.mine; m; m &= m - 1) {
      const int c = First(m);
      Position q = p;
      const int gain = q.Play(problem.cards, c);
      const int v = gain + solver.Value(q, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
      out.push_back({problem.cards.faces[static_cast<std::size_t>(c)].id, static_cast<double>(view.score + v), 0, 1});
    }
  } else {
    Tree tree(problem);
    ExpertBudget b = budget;
    b.iterations = std::max(b.iterations, Count(problem.mine));
    tree.Run(seed, b, true);
    for (Mask m = problem.mine; m; m &= m - 1) {
      const int c = First(m);
      const auto& s = tree.StatOf(c);
      CardEstimate e{problem.cards.faces[static_cast<std::size_t>(c)].id, 0, 0, s.count};
      if (s.count > 0) {
        e.points = s.sum / s.count;
        const double variance = std::max(s.squares / s.count - e.points * e.points, 0.0);
        e.deviation = s.count > 1 ? std::sqrt(variance / (s.count - 1)) : 0;
      }
      out.push_back(e);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const CardEstimate& a, const CardEstimate& b) { return a.points > b.points; });
  return out;
}

bool Expert::SolveEndgame(const SideView& view, EndgameSolution& out) {
  Problem problem(view);
  if (!problem.ok || view.bid || !problem.Exact()) return false;
  Position p;
  std::vector<std::uint8_t> scratch;
  SearchRng r(1);
  problem.Deal(p, r, scratch);
  Solver solver(problem.cards);
  const auto [card, value] = solver.Best(p);
  if (card < 0) return false;
  out.best = problem.cards.faces[static_cast<std::size_t>(card)].id;
  out.points = value;
  return true;
}

ExpertReason Expert::ReasonFor(const SideView& view, const std::string& cardId) {
  const CardFace* card = FindIn(view.hand, cardId);
  if (!card) return {};
  const bool holdsTrump = std::any_of(view.hand.begin(), view.hand.end(),
                                      [&](const CardFace& c) { return c.suite == view.dominant; });
  const bool trump = card->suite == view.dominant;
  if (view.bid) return {"hintBidCheap", 0};
  if (view.led.Known()) {
    const bool player = view.side == TurnHandler::myTurn;
    const TurnHandler w = player ? DecideTrick(*card, view.led, view.dominant, TurnHandler::opponentTurn)
                                 : DecideTrick(view.led, *card, view.dominant, TurnHandler::myTurn);
    if (w == view.side) {
      const int points = view.led.points + card->points;
      return points > 0 ? ExpertReason{"hintTakesPoints", points} : ExpertReason{"hintTakesLead", 0};
    }
    if (holdsTrump && !trump) return {"hintKeepsTrump", 0};
    return {"hintGivesLeast", card->points};
  }
  if (holdsTrump && !trump) return {"hintKeepsTrump", 0};
  if (trump) return {"hintDrawsTrumps", 0};
  return {"hintLeadsLow", 0};
}

}  // namespace gameplay
