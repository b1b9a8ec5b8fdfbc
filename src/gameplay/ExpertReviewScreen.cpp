#include "gameplay/ExpertReviewScreen.h"

#include <cmath>

#include "engine/Random.h"
#include "gameplay/ExpertHint.h"
#include "gameplay/GameManager.h"
#include "state/State.h"


ExpertReviewScreen::~ExpertReviewScreen() {
  if (instance == this) instance = nullptr;
}

void ExpertReviewScreen::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void ExpertReviewScreen::Bind(engine::Node& root) {
  if (!instance) instance = this;
  button_ = root.KeyHandle<engine::Button>("review");
  panel_ = root.KeyHandle("reviewPanel");
  text_ = root.KeyHandle<engine::Text>("reviewText");
  if (auto* b = button_.Get()) {
    b->onClick.RemoveAll();
    b->onClick.Add([this] { Open(true); });
    b->SetActive(false);
  }
  if (auto* close = root.FindByKeyAs<engine::Button>("closeReview")) {
    close->onClick.RemoveAll();
    close->onClick.Add([this] { Open(false); });
  }
  Open(false);
}

void ExpertReviewScreen::Open(bool open) {
  if (auto* panel = panel_.Get()) panel->SetActive(open && ready_);
  if (auto* t = text_.Get(); t && open && ready_) t->text = Text();
}

std::string ExpertReviewScreen::Text() const {
  std::string out = ExpertHint::Localized("reviewTitle");
  const auto costly = gameplay::CostlyPlays(plays_);
  if (costly.empty()) return out + "\n\n" + ExpertHint::Localized("reviewNone");
  for (std::size_t i = 0; i < costly.size() && i < kListed; ++i) {
    out += "\n\n" + ExpertHint::Localized("reviewLine", {{"trick", std::to_string(costly[i].trick)},
                                                           {"played", ExpertHint::CardName(costly[i].played)},
                                                           {"best", ExpertHint::CardName(costly[i].best)},
                                                           {"points", std::to_string(std::lround(costly[i].Cost()))}});
  }
  return out;
}

void ExpertReviewScreen::Update() {
  auto* gm = GameManager::instance;
  // Online too: the review reads only what the player knew, which the mirror holds as well.
  if (!gm || GameInfo::gameMode == GameMode::none || ready_) return;
  const auto& match = gm->Model();
  recorder_.Observe(match, gm->DeckAsBuilt());
  if (match.Phase() != gameplay::MatchPhase::over) return;
  const auto& decisions = recorder_.Decisions();
  if (plays_.size() < decisions.size()) {
    // One play a frame: the result stays responsive while the review is searched.
    plays_.push_back(gameplay::ReviewPlay(decisions[plays_.size()], engine::Rng().Generator()(), {}));
    return;
  }
  ready_ = true;
  if (auto* b = button_.Get()) b->SetActive(true);
}
