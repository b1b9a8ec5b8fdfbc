#include "gameplay/ExpertReviewScreen.h"

#include <cmath>

#include "engine/Random.h"
#include "gameplay/ExpertHint.h"
#include "gameplay/GameManager.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/State.h"

namespace {
std::string Localized(const char* key) {
  if (!HelperUtil::HasGameLibrary()) return key;
  return HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(key);
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}
}  // namespace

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
  std::string out = Localized("reviewTitle");
  const auto costly = gameplay::CostlyPlays(plays_);
  if (costly.empty()) return out + "\n\n" + Localized("reviewNone");
  for (std::size_t i = 0; i < costly.size() && i < kListed; ++i) {
    std::string line = Localized("reviewLine");
    ReplaceAll(line, "{trick}", std::to_string(costly[i].trick));
    ReplaceAll(line, "{played}", ExpertHint::CardName(costly[i].played));
    ReplaceAll(line, "{best}", ExpertHint::CardName(costly[i].best));
    ReplaceAll(line, "{points}", std::to_string(static_cast<int>(std::lround(costly[i].Cost()))));
    out += "\n\n" + line;
  }
  return out;
}

void ExpertReviewScreen::Update() {
  auto* gm = GameManager::instance;
  if (!gm || GameInfo::gameMode != GameMode::practice || ready_) return;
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
