/*
 * Records what the player knew at each trick move and later prices the card played against the
 * best one. DecisionRecorder works in two steps: Observe captures the view when a trick move falls
 * due, then a later call joins it to the card played. ReviewPlay has the expert score one such
 * decision, CostlyPlays filters and sorts the results, and the two JSON functions store and reload
 * them. Observe must be called often enough to see the player's turn before the card is played.
 */
#include "gameplay/ExpertReview.h"

#include <algorithm>
#include <cmath>

namespace gameplay {

void DecisionRecorder::Clear() {
  pending_ = false;
  decisions_.clear();
}

void DecisionRecorder::Observe(const Match& match, const std::vector<CardFace>& deck) {
  if (pending_) {
    // The card played is on the table, or the trick it was in is already recorded.
    std::string played;
    // The table is ignored in the bid phases, because a card lying there belongs to the bid and
    // not to a trick.
    if (const auto* p = match.PlayedBy(TurnHandler::myTurn); p && match.Phase() != MatchPhase::bidPlay &&
                                                             match.Phase() != MatchPhase::bidResolve)
      played = p->card.id;
    else if (match.Tricks().size() > tricksAtCapture_)
      played = match.Tricks()[tricksAtCapture_].myCardId;
    if (!played.empty()) {
      current_.played = played;
      // Moving current_ into the list leaves it unspecified, hence the reset that follows.
      decisions_.push_back(std::move(current_));
      current_ = {};
      pending_ = false;
    } else if (match.Phase() == MatchPhase::over || match.Tricks().size() < tricksAtCapture_) {
      // The match ended or its trick list shrank, so the waiting view fits no move any more and is
      // dropped.
      pending_ = false;
    }
  }
  if (!pending_ && match.Phase() == MatchPhase::trick && match.Awaiting() == TurnHandler::myTurn &&
      !match.PlayedBy(TurnHandler::myTurn)) {
    const int trick = static_cast<int>(match.Tricks().size()) + 1;
    // One decision is kept per trick: if the match asks again for a trick already recorded, the
    // first record stands. With 3 tricks decided the number is 4, and its card is later read from
    // Tricks()[3].
    if (!decisions_.empty() && decisions_.back().trick == trick) return;
    current_ = {};
    current_.trick = trick;
    current_.view = ViewOf(match, TurnHandler::myTurn, deck);
    tricksAtCapture_ = match.Tricks().size();
    pending_ = true;
  }
}

ReviewedPlay ReviewPlay(const PlayerDecision& d, std::uint64_t seed, const ExpertBudget& budget) {
  ReviewedPlay r;
  r.trick = d.trick;
  r.played = d.played;
  const auto estimates = Expert::Estimate(d.view, seed, budget);
  if (estimates.empty()) return r;
  r.best = estimates.front().id;
  r.bestPoints = estimates.front().points;
  // A played card that has no estimate keeps the best card's points, so its cost is zero.
  r.playedPoints = r.bestPoints;
  double playedError = 0, bestError = estimates.front().deviation;
  for (const auto& e : estimates)
    if (e.id == d.played) {
      r.playedPoints = e.points;
      playedError = e.deviation;
    }
  // A difference within the noise of the two estimates is no mistake: the played card
  // counts as the best.
  if (r.Cost() <= 2 * std::sqrt(playedError * playedError + bestError * bestError)) {
    // With the best at 12 and deviation 1.5, the played at 8 and deviation 2, the cost 4 is under
    // 2 * sqrt(6.25) = 5, so the played card counts as best.
    r.best = r.played;
    r.bestPoints = r.playedPoints;
  }
  return r;
}

std::vector<ReviewedPlay> CostlyPlays(const std::vector<ReviewedPlay>& plays, double minimum) {
  std::vector<ReviewedPlay> out;
  for (const auto& p : plays)
    if (p.best != p.played && p.Cost() >= minimum) out.push_back(p);
  // The stable sort leaves plays of equal cost in the order they were given.
  std::stable_sort(out.begin(), out.end(), [](const ReviewedPlay& a, const ReviewedPlay& b) { return a.Cost() > b.Cost(); });
  return out;
}

nlohmann::json ReviewToJson(const std::vector<ReviewedPlay>& plays) {
  auto list = nlohmann::json::array();
  for (const auto& p : plays)
    list.push_back({{"trick", p.trick}, {"played", p.played}, {"best", p.best}, {"playedPoints", p.playedPoints},
                    {"bestPoints", p.bestPoints}});
  return {{"plays", list}};
}

std::vector<ReviewedPlay> ReviewFromJson(const nlohmann::json& review) {
  std::vector<ReviewedPlay> out;
  if (!review.is_object()) return out;
  const auto list = review.find("plays");
  if (list == review.end() || !list->is_array()) return out;
  const auto card = [](const nlohmann::json& j, const char* key, std::string& to) {
    const auto v = j.find(key);
    if (v == j.end() || !v->is_string()) return false;
    to = v->get<std::string>();
    // The id must give a suit and have at most three characters.
    return SuiteOfId(to) != CardSuite::none && to.size() <= 3;
  };
  const auto points = [](const nlohmann::json& j, const char* key, double& to) {
    const auto v = j.find(key);
    if (v == j.end() || !v->is_number()) return false;
    to = v->get<double>();
    return std::isfinite(to) && std::abs(to) <= 1000;
  };
  for (const auto& j : *list) {
    if (!j.is_object()) continue;
    ReviewedPlay p;
    const auto trick = j.find("trick");
    if (trick == j.end() || !trick->is_number_integer()) continue;
    p.trick = trick->get<int>();
    if (p.trick < 1 || p.trick > 20) continue;
    if (!card(j, "played", p.played) || !card(j, "best", p.best)) continue;
    if (!points(j, "playedPoints", p.playedPoints) || !points(j, "bestPoints", p.bestPoints)) continue;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace gameplay
