#pragma once
// The matches finished on this device, kept in the preferences database of the data
// folder: what a History screen lists and what a replay plays again. At most kLimit rows
// are kept; the oldest goes first. A row is read back from a file anybody can edit, so
// every field is checked: a field that does not read takes its default, and a row that
// is not an object at all is left out, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/Match.h"

namespace engine {
class Preferences;
}

namespace gameplay {

struct HistoryRow {
  std::int64_t id = 0;        // 1 up, in the order stored
  std::int64_t playedAt = 0;  // seconds since 1970 (UTC) at the end
  std::string mode;           // "practice", "random", "friend", "tournament"
  std::string matchId;        // online matches
  std::string opponent;       // the name shown
  int stake = 0;              // coins
  int myScore = 0, opponentScore = 0;
  int myTricks = 0, opponentTricks = 0;
  CardSuite dominant = CardSuite::none;
  MatchResult result = MatchResult::none;
  // The events the match screen showed, in order: what a replay shows again. A face the
  // player never saw (the opponent's hand online) is a back until the deal is revealed.
  MatchEvents moves;
  // Every face of both hands is known (practice, or an online deal revealed at the end).
  bool bothHandsKnown = false;
  // Room for what other features keep of a match without a change here: an object of
  // named fields, stored and read back as it stands (for example "fairDeal", the check
  // of a revealed deal and its seeds, or "review", what a review computed from the moves).
  nlohmann::json extensions = nlohmann::json::object();
};

nlohmann::json ToJson(const HistoryRow& row);
// Unreadable fields take their defaults; nullopt when `j` is no object.
std::optional<HistoryRow> RowFromJson(const nlohmann::json& j);

class MatchHistory {
 public:
  static constexpr int kLimit = 200;
  explicit MatchHistory(engine::Preferences& prefs) : prefs_(prefs) {}

  // Stores a finished match as the newest row (dropping the oldest beyond kLimit) and
  // returns its id.
  std::int64_t Add(HistoryRow row);
  // Replaces the row of that id (a reveal or an extension that came later); false when
  // there is none.
  bool Update(const HistoryRow& row);
  // The deal of an online match was checked after its end: the newest row of that match
  // keeps the check as its "fairDeal" extension, and when the opponent's cards are given
  // (a verified deal: what it was dealt and drew, in order) its hidden cards take their
  // faces, so that a replay shows both hands. Faces that do not fit the stored moves
  // (another count, a known card that differs) are not used. False when no row matches.
  bool KeepDealCheck(const std::string& matchId, const nlohmann::json& check, const std::vector<std::string>& dealt,
                     const std::vector<std::string>& drawn);
  // Newest first.
  std::vector<HistoryRow> Rows() const;
  std::optional<HistoryRow> Row(std::int64_t id) const;

 private:
  std::vector<std::int64_t> Index() const;
  std::optional<HistoryRow> Stored(std::int64_t id) const;
  void SetIndex(const std::vector<std::int64_t>& ids);
  engine::Preferences& prefs_;
};

}  // namespace gameplay
