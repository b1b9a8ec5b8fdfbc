/*
 * Collects the player's decisions while a match runs, reviews them after its end and shows the
 * costliest in a panel. Update drives it: observe, then search one decision per call, then set
 * ready_, show the button and store the list. Listed is the common source for the panel, the text,
 * the replay links and the stored row, so they agree on order and length. Bind must run before the
 * button, panel or lines can appear.
 */
#include "gameplay/ExpertReviewScreen.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "gameplay/ExpertHint.h"
#include "gameplay/GameManager.h"
#include "gameplay/MatchHistory.h"
#include "gameplay/ReplayScreen.h"
#include "shell/AppContext.h"
#include "state/State.h"


ExpertReviewScreen::~ExpertReviewScreen() {
  // Cleared just when it points here, so destroying a second instance does not unregister the
  // first.
  if (app.match.review == this) app.match.review = nullptr;
}

void ExpertReviewScreen::OnDestroy() {
  if (app.match.review == this) app.match.review = nullptr;
}

void ExpertReviewScreen::Bind(engine::Node& root) {
  if (!app.match.review) app.match.review = this;
  button_ = root.KeyHandle<engine::Button>("review");
  panel_ = root.KeyHandle("reviewPanel");
  text_ = root.KeyHandle<engine::Text>("reviewText");
  if (auto* b = button_.Get()) {
    // Old handlers go first, so binding twice does not run one tap twice.
    b->onClick.RemoveAll();
    b->onClick.Add([this] { Open(true); });
    b->SetActive(false);
  }
  for (std::size_t i = 0; i < kListed; ++i) {
    auto* b = root.FindByKeyAs<engine::Button>("reviewLine" + std::to_string(i));
    if (!b) continue;
    lines_[i] = b->GetHandle<engine::Button>();
    b->onClick.RemoveAll();
    b->onClick.Add([this, i] {
      // The list is computed again at the tap. A recorded row of 0 means the match has no history
      // row yet, so there is no replay to open.
      const auto listed = Listed();
      auto* gm = app.match.game;
      if (i < listed.size() && gm && gm->RecordedRow() != 0) ReplayScreen::Open(gm->RecordedRow(), listed[i].trick);
    });
  }
  if (auto* close = root.FindByKeyAs<engine::Button>("closeReview")) {
    close->onClick.RemoveAll();
    close->onClick.Add([this] { Open(false); });
  }
  Open(false);
}

void ExpertReviewScreen::Open(bool open) {
  // Before the review is ready a request to open hides the panel.
  if (auto* panel = panel_.Get()) panel->SetActive(open && ready_);
  if (!open || !ready_) return;
  const auto listed = Listed();
  if (auto* t = text_.Get())
    t->text = ExpertHint::Localized("reviewTitle") + (listed.empty() ? "\n\n" + ExpertHint::Localized("reviewNone") : "");
  for (std::size_t i = 0; i < kListed; ++i) {
    auto* b = lines_[i].Get();
    if (!b) continue;
    b->SetActive(i < listed.size());
    if (i < listed.size() && b->ChildCount() > 0)
      if (auto* label = dynamic_cast<engine::Text*>(b->Child(0))) label->text = Line(listed[i]);
  }
}

std::string ExpertReviewScreen::Line(const gameplay::ReviewedPlay& play) {
  return ExpertHint::Localized("reviewLine", {{"trick", std::to_string(play.trick)},
                                              {"played", ExpertHint::CardName(play.played)},
                                              {"best", ExpertHint::CardName(play.best)},
                                              {"points", std::to_string(std::lround(play.Cost()))}});
}

std::vector<gameplay::ReviewedPlay> ExpertReviewScreen::Listed() const {
  auto costly = gameplay::CostlyPlays(plays_);
  if (costly.size() > kListed) costly.resize(kListed);
  return costly;
}

std::string ExpertReviewScreen::Text() const {
  std::string out = ExpertHint::Localized("reviewTitle");
  const auto listed = Listed();
  if (listed.empty()) return out + "\n\n" + ExpertHint::Localized("reviewNone");
  for (const auto& play : listed) out += "\n\n" + Line(play);
  return out;
}

void ExpertReviewScreen::Keep() {
  auto* gm = app.match.game;
  if (kept_ || !ready_ || !gm || gm->RecordedRow() == 0) return;
  gameplay::MatchHistory history(engine::Engine::Get().Prefs());
  auto row = history.Row(gm->RecordedRow());
  // Set before the row is checked, so a row that cannot be found is not looked up again on each
  // update.
  kept_ = true;
  if (!row) return;
  row->extensions["review"] = gameplay::ReviewToJson(Listed());
  history.Update(*row);
}

void ExpertReviewScreen::Update() {
  auto* gm = app.match.game;
  // Online too: the review reads only what the player knew, which the mirror holds as well.
  // A replay shows a match already over: it has nothing to review.
  if (!gm || (GameInfo::gameMode != GameMode::practice && GameInfo::gameMode != GameMode::multiplayer)) return;
  // The history row may appear after the review is ready, so Keep is tried on each update until it
  // has run once.
  if (ready_) return Keep();
  const auto& match = gm->Model();
  recorder_.Observe(match, gm->DeckAsBuilt());
  if (match.Phase() != gameplay::MatchPhase::over) return;
  const auto& decisions = recorder_.Decisions();
  // The size of plays_ is also the index of the next decision to search. Ten decisions take ten
  // updates, and the eleventh sets ready_.
  if (plays_.size() < decisions.size()) {
    // One play a frame: the result stays responsive while the review is searched.
    plays_.push_back(gameplay::ReviewPlay(decisions[plays_.size()], engine::Rng().Generator()(), {}));
    return;
  }
  ready_ = true;
  if (auto* b = button_.Get()) b->SetActive(true);
  Keep();
}
