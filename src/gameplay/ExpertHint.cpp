/*
 * Connects the practice hint button to the expert search and shows its answer on the match screen.
 * Bind must run first to find the widgets and route clicks to Ask, which searches, lifts the
 * chosen card and fills the banner. Update then runs each frame, withdrawing the hint once MayAsk
 * turns false and keeping the button's state current.
 */
#include "gameplay/ExpertHint.h"

#include "configuration/GameLibrary.h"
#include "engine/Random.h"
#include "gameplay/Card.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/TurnManager.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace {
// World units the hinted card stands above the playable ones.
constexpr float kHintLift = 0.5f;

}  // namespace

std::string ExpertHint::Localized(const char* key, std::initializer_list<std::pair<const char*, std::string>> fields) {
  std::string text = key;
  // Without a library or a translation, the key itself becomes the text.
  if (HelperUtil::HasGameLibrary())
    text = HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(key);
  for (const auto& [name, value] : fields) {
    const std::string what = std::string("{") + name + "}";
    // The search resumes after the inserted value, so a value that contains its own placeholder
    // cannot loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + value.size()))
      text.replace(at, what.size(), value);
  }
  return text;
}

ExpertHint::~ExpertHint() {
  if (app.match.hint == this) app.match.hint = nullptr;
}

void ExpertHint::OnDestroy() {
  if (app.match.hint == this) app.match.hint = nullptr;
}

void ExpertHint::Bind(engine::Node& root) {
  // The first instance bound keeps the shared slot; the destructor and OnDestroy clear it only if
  // it is their own.
  if (!app.match.hint) app.match.hint = this;
  button_ = root.KeyHandle<engine::Button>("hint");
  banner_ = root.KeyHandle("hintBanner");
  text_ = root.KeyHandle<engine::Text>("hintText");
  if (auto* b = button_.Get()) {
    // Clearing first keeps a repeated Bind from stacking handlers.
    b->onClick.RemoveAll();
    b->onClick.Add([this] { Ask(); });
    b->SetActive(GameInfo::gameMode == GameMode::practice);
  }
  Hide();
  ShowCount();
}

// The first character of the id is dropped and the suit sign goes after the rest; an id that is
// too short or has no known suit comes back unchanged.
std::string ExpertHint::CardName(const std::string& id) {
  if (id.size() < 2) return id;
  const char* sign = "";
  switch (gameplay::SuiteOfId(id)) {
    case CardSuite::diamond: sign = "\u2666"; break;
    case CardSuite::club: sign = "\u2663"; break;
    case CardSuite::spades: sign = "\u2660"; break;
    case CardSuite::hearts: sign = "\u2665"; break;
    default: return id;
  }
  return id.substr(1) + sign;
}

std::string ExpertHint::ReasonText(const gameplay::ExpertReason& reason, const std::string& cardId) {
  return Localized(*reason.key ? reason.key : "hintLeadsLow",
                   {{"card", CardName(cardId)}, {"points", std::to_string(reason.points)}});
}

bool ExpertHint::MayAsk() const {
  auto* gm = app.match.game;
  auto* tm = app.match.turns;
  return GameInfo::gameMode == GameMode::practice && gm && tm && gm->cardDistributed && tm->IsMyTurn &&
         !gm->Model().Hand(TurnHandler::myTurn).empty() && gm->Model().Awaiting() == TurnHandler::myTurn;
}

bool ExpertHint::Ask() {
  if (!MayAsk()) return false;
  // Tested before the count, so the last hint can still be asked for again after left_ has reached
  // 0.
  if (shown_) return true;
  if (left_ <= 0) return false;
  auto* gm = app.match.game;
  const auto view = gameplay::ViewOf(gm->Model(), TurnHandler::myTurn, gm->DeckAsBuilt());
  // One draw of the game's random source, however long the search runs.
  const std::string id = gameplay::Expert::Choose(view, engine::Rng().Generator()());
  Card* card = gm->CardNode(id);
  if (id.empty() || !card) return false;
  // Spent only once a card has been found, so a failed search costs no hint.
  --left_;
  card_ = id;
  shown_ = true;
  if (auto* image = card->cardSprite.Get()) image->localPosition.y = kHintLift;
  if (auto* t = text_.Get()) t->text = ReasonText(gameplay::Expert::ReasonFor(view, id), id);
  if (auto* banner = banner_.Get()) banner->SetActive(true);
  ShowCount();
  return true;
}

void ExpertHint::Hide() {
  shown_ = false;
  if (auto* banner = banner_.Get()) banner->SetActive(false);
}

void ExpertHint::ShowCount() {
  auto* b = button_.Get();
  if (!b) return;
  if (auto* label = b->FindByName("Label"))
    if (auto* t = dynamic_cast<engine::Text*>(label)) {
      t->text = Localized("hintButton", {{"count", std::to_string(left_)}});
    }
}

void ExpertHint::Update() {
  const bool may = MayAsk();
  // card_ outlives the hint, so the lifted card can still be found here and HintedCard keeps
  // returning the last one.
  if (shown_ && !may) {
    // The turn is over: the hand's own presentation puts the card back in the row.
    if (auto* gm = app.match.game)
      if (Card* card = gm->CardNode(card_))
        if (card->inHandRow) card->presentedPlayable = -1;
    Hide();
  }
  // With no hints left the button stays usable while one is shown, since asking again is free.
  if (auto* b = button_.Get()) b->interactable = may && (left_ > 0 || shown_);
}
