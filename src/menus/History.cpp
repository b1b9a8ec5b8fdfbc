// History: the finished matches kept on this device, newest first, each row opening its
// replay; a row with a review opens the list of its costliest plays, each line opening the
// replay at that trick. The rows come from the device alone, so the list works without a
// network.
#include <ctime>

#include "engine/Engine.h"
#include "engine/RecyclingList.h"
#include "gameplay/ExpertReview.h"
#include "gameplay/ExpertReviewScreen.h"
#include "gameplay/ReplayScreen.h"
#include "menus/HomeScreen.h"
#include "menus/UIManager.h"
#include "configuration/GameMessages.h"
#include "shell/HelperExtension.h"
#include "shell/HelperUtil.h"

namespace {
// Null when the scroll is missing or is of another type, so callers test the result before using
// it.
engine::RecyclingList* HistoryList(const UIManager& ui) {
  return dynamic_cast<engine::RecyclingList*>(ui.GetScrollRect(UIGroupName::History, "historyScroll"));
}

// "2026-12-31 21:40" in UTC: a row's time is the same on every device.
std::string WhenText(std::int64_t seconds) {
  // A time of zero or below counts as no time and gives an empty text, not a date in 1970.
  if (seconds <= 0) return {};
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  // A four-digit year makes 16 characters and the terminator, well within 32. When a text does not
  // fit, strftime returns 0 and leaves the buffer unspecified, so the empty string is returned
  // instead.
  char out[32];
  return std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", &tm) ? out : std::string();
}

// The texts of a row by key, as the list fills them (and the drive reads them back).
constexpr const char* kRowTexts[][2] = {{"result", "historyResult"},     {"score", "historyScore"},
                                        {"opponent", "historyOpponent"}, {"stake", "historyStake"},
                                        {"when", "historyWhen"},         {"deal", "historyDeal"}};

// A row without a text under this key is left as it is.
void SetRowText(engine::Node& row, const char* key, const std::string& text) {
  if (auto* t = row.FindByKeyAs<engine::Text>(key)) t->text = text;
}

// The label is the button's first child. A null button, one without children, or one whose first
// child is not a text is left alone.
void SetLabel(engine::Button* b, const std::string& text) {
  if (b && b->ChildCount() > 0)
    if (auto* t = dynamic_cast<engine::Text*>(b->Child(0))) t->text = text;
}
}  // namespace

// The review lines are bound once, for every row: each handler looks up historyReviewRow_ at the
// moment of the tap, so it serves whichever review is open then.
void UIManager::BindHistory() {
  home->OnTap(home->history, false, [this] { ShowHistory(); });
  OnClick(UIGroupName::History, "back", [this] { ActivatePanel(UIGroupName::Home); });
  OnClick(UIGroupName::History, "historyReviewClose", [this] { OpenHistoryReview(-1); });
  for (int i = 0; i < static_cast<int>(ExpertReviewScreen::kListed); ++i)
    OnClick(UIGroupName::History, "historyReviewLine" + std::to_string(i), [this, i] {
      // The row is -1 while no review is open, and the upper bound guards the access if
      // historyRows has become shorter.
      if (historyReviewRow_ < 0 || static_cast<std::size_t>(historyReviewRow_) >= historyRows.size()) return;
      const auto& row = historyRows[static_cast<std::size_t>(historyReviewRow_)];
      // Parsed from the same JSON as in OpenHistoryReview, so line i here is the play written on
      // line i there. A row without a review passes a null JSON.
      const auto plays = gameplay::ReviewFromJson(row.extensions.value("review", nlohmann::json()));
      if (static_cast<std::size_t>(i) < plays.size()) ReplayScreen::Open(row.id, plays[static_cast<std::size_t>(i)].trick);
    });
}

// Reads the store afresh each time the screen is opened, so a match finished since the last visit
// is included.
void UIManager::ShowHistory() {
  historyRows = gameplay::MatchHistory(engine::Engine::Get().Prefs()).Rows();
  // The list shows only the summary; the moves stay in the store until a replay asks.
  for (auto& row : historyRows) gameplay::MatchEvents().swap(row.moves);
  // The open review is remembered by index, which may mean another match once the rows are
  // replaced, so it is closed before the list is filled.
  OpenHistoryReview(-1);
  if (auto* list = HistoryList(*this)) {
    // The fill callback is in place before Init gives the list its new count, so rows bound from
    // here on take their texts from the new historyRows.
    list->onFill = [this](int index, engine::Node& row) { FillHistoryRow(index, row); };
    list->RecycleAll();
    list->Init(static_cast<int>(historyRows.size()));
  }
  if (auto* empty = GetGameObject(UIGroupName::History, "noHistory")) empty->SetActive(historyRows.empty());
  ActivatePanel(UIGroupName::History);
}

// Row nodes are reused for other matches, so each text is written on every fill, even when it is
// empty. A text skipped here would keep the words of the match shown before.
void UIManager::FillHistoryRow(int index, engine::Node& row) {
  if (index < 0 || static_cast<std::size_t>(index) >= historyRows.size()) return;
  const auto& r = historyRows[static_cast<std::size_t>(index)];
  // Any result other than won or lost reads as a draw.
  const char* result = r.result == gameplay::MatchResult::won    ? "historyWon"
                       : r.result == gameplay::MatchResult::lost ? "historyLost"
                                                                 : "historyDraw";
  SetRowText(row, "historyResult", GameMessages::Localized(result));
  SetRowText(row, "historyScore", std::to_string(r.myScore) + " : " + std::to_string(r.opponentScore));
  const std::string opponent = r.mode == "practice" ? GameMessages::Localized("computer") : HelperExtension::Format(r.opponent, 14);
  std::string against = GameMessages::Localized("historyAgainst");
  // The 6 is the length of "{name}": "vs {name}" with the opponent Ann becomes "vs Ann". A
  // translation without the placeholder is shown unchanged.
  if (const auto at = against.find("{name}"); at != std::string::npos) against.replace(at, 6, opponent);
  SetRowText(row, "historyOpponent", against);
  // A match for coins shows its stake; any other says what kind of match it was.
  SetRowText(row, "historyStake", r.stake > 0                ? GameMessages::StakeLine(r.stake)
                                  : r.mode == "practice"     ? GameMessages::Localized("historyPractice")
                                  : r.mode == "friend"       ? GameMessages::Localized("historyFriend")
                                  : r.mode == "tournament"   ? GameMessages::Localized("historyTournament")
                                                             : std::string());
  SetRowText(row, "historyWhen", WhenText(r.playedAt));
  SetRowText(row, "historyDeal", ReplayScreen::DealMark(r, false));
  if (auto* open = row.FindByKeyAs<engine::Button>("historyOpen")) {
    // A reused node still carries the handler of its earlier row. Without the removal one tap
    // would open that match as well as this one.
    open->onClick.RemoveAll();
    open->onClick.Add([this, index] { OpenHistoryRow(index); });
  }
  if (auto* review = row.FindByKeyAs<engine::Button>("historyReview")) {
    // The key alone decides whether the button shows. A review stored without plays still opens,
    // and the panel then says that there is none.
    review->SetActive(r.extensions.contains("review"));
    review->onClick.RemoveAll();
    review->onClick.Add([this, index] { OpenHistoryReview(index); });
  }
  row.name = "row" + std::to_string(index);
}

// Reads the texts back from the row nodes, not from historyRows, so the result is what the list
// really displays. Only the rows bound at the moment are included, and without a list the result
// is empty.
std::vector<nlohmann::ordered_json> UIManager::HistoryShown() const {
  std::vector<nlohmann::ordered_json> out;
  auto* list = HistoryList(*this);
  if (!list) return out;
  for (int index : list->BoundIndices()) {
    engine::Node* row = list->RowNode(index);
    if (!row) continue;
    nlohmann::ordered_json j;
    j["index"] = index;
    for (const auto& [name, key] : kRowTexts) {
      // A missing text gives an empty string, so each object has the same keys.
      auto* t = row->FindByKeyAs<engine::Text>(key);
      j[name] = t ? t->text : std::string();
    }
    auto* review = row->FindByKeyAs<engine::Button>("historyReview");
    j["review"] = review && review->ActiveSelf();
    out.push_back(std::move(j));
  }
  return out;
}

// Passes on only the id, because ShowHistory has emptied the moves of the rows held here. An index
// outside the rows opens nothing and returns false.
bool UIManager::OpenHistoryRow(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= historyRows.size()) return false;
  ReplayScreen::Open(historyRows[static_cast<std::size_t>(index)].id);
  return true;
}

// Opens the review of a row, or closes the panel for any index outside the rows. The return value
// tells the two closings apart: with three rows, 1 opens and returns true, -1 closes and returns
// true, 3 closes and returns false.
bool UIManager::OpenHistoryReview(int index) {
  const bool open = index >= 0 && static_cast<std::size_t>(index) < historyRows.size();
  historyReviewRow_ = open ? index : -1;
  if (auto* panel = GetGameObject(UIGroupName::History, "historyReviewPanel")) panel->SetActive(open);
  if (!open) return index < 0;
  const auto& row = historyRows[static_cast<std::size_t>(index)];
  const auto plays = gameplay::ReviewFromJson(row.extensions.value("review", nlohmann::json()));
  if (auto* title = GetText(UIGroupName::History, "historyReviewTitle"))
    title->text = GameMessages::Localized("reviewTitle") + (plays.empty() ? "\n\n" + GameMessages::Localized("reviewNone") : "");
  for (std::size_t i = 0; i < ExpertReviewScreen::kListed; ++i) {
    auto* b = GetButton(UIGroupName::History, "historyReviewLine" + std::to_string(i));
    if (!b) continue;
    b->SetActive(i < plays.size());
    if (i < plays.size()) SetLabel(b, ExpertReviewScreen::Line(plays[i]));
  }
  return true;
}
