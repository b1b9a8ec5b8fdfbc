/*
 * Plays seeded matches between the expert and the hard level and turns them into win, margin and
 * timing figures. PlayDuel shares match indices among its threads; Play runs one index phase by
 * phase, picking a card for whichever side is awaited. Results are stored by index and summed
 * after the threads join, so scheduling does not change their order.
 */
#include "gameplay/ExpertDuel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/Random.h"
#include "gameplay/AIHandler.h"
#include "gameplay/Match.h"

namespace gameplay {
namespace {

struct OneMatch {
  int expert = 0, hard = 0;
  bool valid = true;
  std::vector<double> think;
};

// Deal `index / 2` of the run, the expert in the opponent's seat on even indices and in
// the player's on odd ones. The deal's own random source (deal, bid, draws) is seeded by
// the deal alone, so both matches of a pair start from the same cards; the bid question
// is answered at random as the simulation does.
OneMatch Play(const DuelOptions& o, const std::vector<CardFace>& deck, int cardsPerPlayer, int index) {
  OneMatch out;
  const std::uint64_t dealSeed = o.seed * 1000003ULL + static_cast<std::uint64_t>(index / 2);
  engine::Random table(dealSeed);
  // Card choices draw from their own stream, so choosing a card takes nothing from the stream
  // behind the deal, bid and draws. The index parity gives the two matches of a pair different
  // choices.
  engine::Random choices(dealSeed ^ 0x5bd1e995ULL ^ static_cast<std::uint64_t>(index % 2));
  const TurnHandler expertSide = index % 2 == 0 ? TurnHandler::opponentTurn : TurnHandler::myTurn;
  Match m(cardsPerPlayer);
  m.SetDeck(deck);
  m.Deal(table);
  m.AnswerBid(table.Range(0, 2) == 1, table);
  // A match still not over after 1000 phase steps leaves the loop and is marked invalid below.
  for (int guard = 0; guard < 1000 && m.Phase() != MatchPhase::over; ++guard) {
    switch (m.Phase()) {
      case MatchPhase::bidPlay:
      case MatchPhase::trick: {
        const TurnHandler side = m.Awaiting();
        const TurnHandler other = side == TurnHandler::myTurn ? TurnHandler::opponentTurn : TurnHandler::myTurn;
        const CardFace* chosen = nullptr;
        if (side == expertSide) {
          const auto start = std::chrono::steady_clock::now();
          chosen = AIHandler::ChooseExpert(m, side, deck, choices.Generator()(), o.budget);
          out.think.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        } else if (const auto* led = m.Led()) {
          chosen = AIHandler::ChooseAnswer(m.Hand(side), led->card, m.Dominant(), m.InBid());
        } else {
          chosen = AIHandler::ChooseLead(AIDifficultyLevel::hard, m.Hand(side), m.Hand(other), m.Dominant(), choices);
        }
        if (!chosen || m.Play(side, std::string(chosen->id)).empty()) {
          out.valid = false;
          return out;
        }
        break;
      }
      case MatchPhase::bidResolve:
        if (m.ResolveBid(table).empty()) {
          out.valid = false;
          return out;
        }
        break;
      case MatchPhase::trickComplete:
        m.DecideTrick();
        break;
      case MatchPhase::drawing:
        m.Draw(table);
        break;
      default:
        out.valid = false;
        return out;
    }
  }
  out.valid = out.valid && m.Phase() == MatchPhase::over;
  out.expert = m.Score(expertSide);
  out.hard = m.Score(expertSide == TurnHandler::myTurn ? TurnHandler::opponentTurn : TurnHandler::myTurn);
  return out;
}

}  // namespace

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Ranks count from 1: four values and q 0.5 give rank 2, so index 1, the second smallest. Rank
  // 0, from q 0, also takes the smallest.
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size()));
  const std::size_t at = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return values[std::min(at, values.size() - 1)];
}

DuelResult PlayDuel(const DuelOptions& o, const std::vector<CardFace>& deck, int cardsPerPlayer) {
  std::vector<OneMatch> results(static_cast<std::size_t>(std::max(o.matches, 0)));
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic increment gives each index to one thread, which alone writes that element, so the
    // results need no lock.
    for (int i = next++; i < o.matches; i = next++) results[static_cast<std::size_t>(i)] = Play(o, deck, cardsPerPlayer, i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < std::max(o.threads, 1); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  DuelResult r;
  double sum = 0, squares = 0;
  for (const auto& m : results) {
    // A match that stopped early still adds its search times, but no score.
    r.thinkSeconds.insert(r.thinkSeconds.end(), m.think.begin(), m.think.end());
    if (!m.valid) {
      ++r.invalidMoves;
      continue;
    }
    ++r.matches;
    (m.expert > m.hard ? r.wins : m.expert < m.hard ? r.losses : r.draws) += 1;
    const double d = m.expert - m.hard;
    sum += d;
    squares += d * d;
  }
  if (r.matches == 0) return r;
  const double n = r.matches, z = 1.959964;
  r.winRate = r.wins / n;
  // With 60 wins in 100 matches the centre is about 0.596 and the half width 0.094, so 0.502 to
  // 0.691. Draws count in n but not as wins.
  const double centre = (r.winRate + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z * std::sqrt(r.winRate * (1 - r.winRate) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  r.winLow = centre - half;
  r.winHigh = centre + half;
  r.margin = sum / n;
  // Margins 10 and -2 have mean 4 and mean square 52, so the sample deviation is sqrt(36 * 2 / 1),
  // about 8.5. The max keeps rounding from putting a negative number under the root; a single
  // match gets a zero-width interval.
  const double sd = n > 1 ? std::sqrt(std::max(squares / n - r.margin * r.margin, 0.0) * n / (n - 1)) : 0;
  r.marginLow = r.margin - z * sd / std::sqrt(n);
  r.marginHigh = r.margin + z * sd / std::sqrt(n);
  return r;
}

}  // namespace gameplay
