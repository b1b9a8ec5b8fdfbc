/*
 * Runs a stored match on the match scene. Open leaves the row and trick in static fields and loads
 * the scene; Bind then wires the control bar, and Start builds the Replay and installs a driver on
 * the presenter. While playing, Update calls Present, which advances the model by one step and
 * passes the events to the presenter; the driver's report comes back through Shown, which clears
 * awaiting_ and sets the time of the next step. SeekTo is the other way to move: it rebuilds the
 * model and lays the table out without showing the steps between. Without a replay_ most methods
 * do nothing.
 */
#include "gameplay/ReplayScreen.h"

#include <algorithm>
#include <cmath>

#include "configuration/GameLibrary.h"
#include "configuration/GameMessages.h"
#include "engine/Engine.h"
#include "gameplay/ExpertHint.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/TurnManager.h"
#include "online/FairDeal.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace {
using gameplay::MatchEvent;
using gameplay::MatchEventKind;
using gameplay::MatchEvents;

// Game time between two steps while playing, at 1x; the speed divides it with the moves.
constexpr double kStepPause = 0.45;
// A step whose showing never reports back (a flow that found nothing to move) is taken as
// shown after this long, so playing never stalls.
constexpr double kShownTimeout = 6.0;

// Game time follows the clock's time scale, so at 4x the 0.45 pause passes in about 0.11 real
// seconds and the timeout shortens likewise.
double Now() { return engine::Engine::Get().GetClock().GameTime(); }
std::string L(const char* key, std::initializer_list<std::pair<const char*, std::string>> fields = {}) {
  return ExpertHint::Localized(key, fields);
}

// The last event of a step that the presenter reports as shown.
std::optional<MatchEvent> ShownEventOf(const MatchEvents& events) {
  // Visible takes a list, so each event is wrapped in a list of one. Later hits overwrite earlier
  // ones: a bid step of bidRevealed, dominantSet and bidExchanged yields bidExchanged.
  std::optional<MatchEvent> out;
  for (const auto& e : events)
    if (gameplay::Replay::Visible({e})) out = e;
  return out;
}

// Looks the screen up at the time of the report instead of keeping a pointer to it, so a report
// that comes after the screen has unregistered itself is dropped.
class ReplayDriver final : public gameplay::MatchDriver {
 public:
  explicit ReplayDriver(AppContext& app) : app_(app) {}
  void Shown(const MatchEvent& step) override {
    if (app_.match.replay) app_.match.replay->Shown(step);
  }

 private:
  AppContext& app_;
};

const char* SuitSign(CardSuite suite) {
  switch (suite) {
    case CardSuite::diamond: return "\u2666";
    case CardSuite::club: return "\u2663";
    case CardSuite::spades: return "\u2660";
    case CardSuite::hearts: return "\u2665";
    default: return "";
  }
}

void SetLabel(const engine::Handle<engine::Text>& t, const std::string& text) {
  if (auto* label = t.Get()) label->text = text;
}
}  // namespace

// The static fields carry the request across the scene change, so they and the game mode are set
// before the load. A negative trick counts as 0, the start.
void ReplayScreen::Open(std::int64_t rowId, int trick) {
  pendingRow = rowId;
  pendingTrick = std::max(0, trick);
  GameInfo::gameMode = GameMode::replay;
  GameInfo::gameType = GameType::none;
  HelperUtil::LoadScene(SceneName::Game);
}

ReplayScreen::~ReplayScreen() {
  // Bind registers a screen only when none is there yet, so this one may not be the registered one
  // and must not clear another's entry.
  if (app.match.replay == this) app.match.replay = nullptr;
}

void ReplayScreen::OnDestroy() {
  if (app.match.replay == this) app.match.replay = nullptr;
  // The speed is the match scene's time scale: nothing after the replay runs faster.
  if (replay_) engine::Engine::Get().GetClock().SetTimeScale(1);
}

void ReplayScreen::Bind(engine::Node& root) {
  // The first screen to bind keeps the place; a later one leaves it as it is.
  if (!app.match.replay) app.match.replay = this;
  bar_ = root.KeyHandle("replayBar");
  trickText_ = root.KeyHandle<engine::Text>("replayTrick");
  infoText_ = root.KeyHandle<engine::Text>("replayInfo");
  // A null action marks the two trick buttons, which share one handler that differs only in its
  // direction.
  const std::pair<const char*, void (ReplayScreen::*)()> buttons[] = {
      {"replayPlay", &ReplayScreen::PlayPause},     {"replayStep", &ReplayScreen::StepForward},
      {"replayBack", &ReplayScreen::StepBack},      {"replaySpeed", &ReplayScreen::CycleSpeed},
      {"replayPrevTrick", nullptr},                 {"replayNextTrick", nullptr},
  };
  for (const auto& [key, action] : buttons) {
    auto* b = root.FindByKeyAs<engine::Button>(key);
    if (!b) continue;
    // Old handlers go first, so binding the same bar again doesn't make one press act twice.
    b->onClick.RemoveAll();
    if (action) {
      b->onClick.Add([this, action = action] { (this->*action)(); });
    } else {
      const int delta = std::string(key) == "replayNextTrick" ? 1 : -1;
      b->onClick.Add([this, delta] {
        // From inside a trick, "back" goes to its start; at its start, to the one before.
        int trick = Trick() + delta;
        // If trick 3 starts at position 9, pressing back at 11 returns to 9, and pressing it again
        // at 9 goes to trick 2.
        if (delta < 0 && replay_ && Position() > replay_->StartOfTrick(Trick())) trick = Trick();
        JumpToTrick(trick);
      });
    }
  }
  trickSlider_ = root.KeyHandle<engine::Slider>("replayTrickSlider");
  if (auto* slider = trickSlider_.Get()) {
    slider->onValueChanged.RemoveAll();
    slider->onValueChanged.Add([this](float value) {
      // The slider value is rounded to a whole trick, 2.6 to 3. Movement that stays within the
      // current trick is ignored, so it neither pauses the replay nor throws it back to the
      // trick's start.
      const int trick = static_cast<int>(std::lround(value));
      if (replay_ && trick != Trick()) JumpToTrick(trick);
    });
  }
  // The two buttons whose label says their state.
  for (auto [key, label] : {std::pair{"replayPlay", &playLabel_}, std::pair{"replaySpeed", &speedLabel_}})
    if (auto* b = root.FindByKeyAs<engine::Button>(key); b && b->ChildCount() > 0)
      if (auto* t = dynamic_cast<engine::Text*>(b->Child(0))) *label = t->GetHandle<engine::Text>();
  if (auto* bar = bar_.Get()) bar->SetActive(false);
}

void ReplayScreen::Start() {
  // In any other mode replay_ stays null and the bar stays hidden, which keeps this component out
  // of an ordinary match.
  if (GameInfo::gameMode != GameMode::replay) return;
  auto* gm = app.match.game;
  auto* ui = app.match.screen;
  // The row may be gone by the time the scene is up; without it, or without a game manager, the
  // screen goes straight back to the history list.
  const auto row = gameplay::MatchHistory(engine::Engine::Get().Prefs()).Row(pendingRow);
  if (!gm || !row) {
    Close();
    return;
  }
  row_ = *row;
  const int perPlayer = HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().cardsPerPlayer : 5;
  // The deck is needed because the replay looks up card faces in it by id; the driver and the
  // stopped turn then keep the replay in charge of the pace.
  replay_ = std::make_unique<gameplay::Replay>(row_, gm->DeckAsBuilt(), perPlayer);
  gm->UseDriver(std::make_unique<ReplayDriver>(app));
  if (auto* tm = app.match.turns) tm->StopTurn();

  if (ui) {
    // The players as the match showed them: the computer in practice, the opponent's name online.
    const bool practice = row_.mode == "practice";
    if (auto* ai = ui->GetImage(GameplayScreen::Name, "aiImage")) ai->SetActive(practice);
    if (auto* opponent = ui->GetImage(GameplayScreen::Name, "opponentImage")) opponent->SetActive(!practice);
    if (practice)
      ui->SetAiInfo();
    else
      ui->SetOpponentDetails(row_.opponent, "", "", "");
    if (auto* stake = ui->GetText(GameplayScreen::Name, "stake")) {
      stake->SetActive(row_.stake > 0);
      stake->text = row_.stake > 0 ? GameMessages::StakeLine(row_.stake) : std::string();
    }
    // Back leaves the replay at once: there is nothing to forfeit.
    if (auto* back = ui->GetButton(GameplayScreen::Name, "back")) {
      back->onClick.RemoveAll();
      back->onClick.Add([this] { Close(); });
    }
  }
  if (auto* bar = bar_.Get()) bar->SetActive(true);
  SeekTo(pendingTrick > 0 ? replay_->StartOfTrick(pendingTrick) : 0);
  pendingTrick = 0;
  // From the start it plays by itself; opened at a trick it waits there.
  playing_ = Position() == 0;
  // Replaces the pause SeekTo has just set, so the first step starts at once.
  nextAt_ = Now();
  Refresh();
}

int ReplayScreen::Trick() const { return replay_ ? replay_->TrickAt(replay_->Position()) : 0; }

void ReplayScreen::Update() {
  if (!replay_) return;
  const double now = Now();
  // While a step is being shown, nextAt_ still holds the time it was presented or play was last
  // toggled: from 20.0, waiting is given up at 26.0. This also runs while paused, so Busy doesn't
  // stay true for good.
  if (awaiting_ && now >= nextAt_ + kShownTimeout) awaiting_.reset();
  if (!playing_ || awaiting_ || now < nextAt_) return;
  // Reached only once the last step has been shown or timed out, since an awaited step returns
  // above.
  if (replay_->AtEnd()) {
    playing_ = false;
    Refresh();
    return;
  }
  Present();
}

void ReplayScreen::Present() {
  auto* gm = app.match.game;
  if (!replay_ || !gm || replay_->AtEnd()) return;
  MatchEvents events = replay_->Next(gm->MutableModel());
  gm->SetServerDeckCount(replay_->DeckCountAt(replay_->Position()));
  // Set before the presenter gets the events, so that a report made during that very call already
  // finds something to match. A step with nothing visible leaves it empty, and the next Update can
  // go straight on.
  awaiting_ = ShownEventOf(events);
  nextAt_ = Now();
  if (auto* ui = app.match.screen) ui->SetText(GameplayScreen::Name, "bidWinner", "");
  gm->Present(events);
  Refresh();
}

void ReplayScreen::Shown(const MatchEvent& step) {
  // A step may report several events, such as the cards of a deal. Reports that differ from the
  // awaited last one in kind, side or card id are passed over, as are late ones after a seek has
  // cleared awaiting_.
  if (!awaiting_ || awaiting_->kind != step.kind || awaiting_->side != step.side || awaiting_->card.id != step.card.id) return;
  awaiting_.reset();
  nextAt_ = Now() + kStepPause;
  if (auto* gm = app.match.game) gm->LayOpenHand(row_.bothHandsKnown);
  Refresh();
}

void ReplayScreen::SeekTo(int position) {
  auto* gm = app.match.game;
  if (!replay_ || !gm) return;
  // Flows are stopped before the model is rebuilt beneath them, and Settle comes after it, when
  // the new position is in place.
  gm->StopFlows();
  replay_->Seek(gm->MutableModel(), position);
  gm->SetServerDeckCount(replay_->DeckCountAt(replay_->Position()));
  // Seek drops the events of the steps it applies, so what the presenter would have learnt from
  // them (trick history, dominant suit, points) is copied from the model here and below.
  gm->trickHistory.assign(gm->Model().Tricks().begin(), gm->Model().Tricks().end());
  gm->Settle();
  gm->cardDistributed = true;
  const auto& m = gm->Model();
  if (m.Dominant() == CardSuite::none)
    gm->HideDominantIcon();
  else
    gm->GetDominantIcon(m.Dominant());
  if (auto* ui = app.match.screen) {
    ui->SetPoints(m.Score(TurnHandler::myTurn), m.Score(TurnHandler::opponentTurn));
    ui->SetText(GameplayScreen::Name, "bidWinner", "");
  }
  gm->LayOpenHand(row_.bothHandsKnown);
  awaiting_.reset();
  nextAt_ = Now() + kStepPause;
  Refresh();
}

void ReplayScreen::PlayPause() {
  if (!replay_) return;
  // At the end, play starts over.
  if (!playing_ && replay_->AtEnd()) SeekTo(0);
  playing_ = !playing_;
  // Play resumes without the pause SeekTo sets. A step still moving isn't cut short by pausing;
  // its timeout merely starts again from here.
  nextAt_ = Now();
  Refresh();
}

// Position already counts the step in motion, because Next advanced it when the showing began.
// Seeking to the same position therefore finishes that step, and the next press shows a new one.
void ReplayScreen::StepForward() {
  if (!replay_) return;
  playing_ = false;
  // A step still moving ends where it goes; otherwise the next one is shown.
  if (awaiting_)
    SeekTo(Position());
  else
    Present();
  Refresh();
}

// With a deal, a bid acceptance and a played card as steps 0 to 2, going back from position 3
// tries 2, finds that the acceptance showed nothing, and lands on 1, just after the deal.
void ReplayScreen::StepBack() {
  if (!replay_) return;
  playing_ = false;
  // Back over whatever showed nothing, so that each press changes the table.
  int target = std::max(0, Position() - 1);
  while (target > 0 && !gameplay::Replay::Visible(replay_->Recorded(target - 1))) --target;
  SeekTo(target);
}

void ReplayScreen::JumpToTrick(int trick) {
  // Leaving when no trick was decided also keeps the clamp below valid, as its upper bound would
  // otherwise be less than its lower one.
  if (!replay_ || replay_->Tricks() == 0) return;
  playing_ = false;
  SeekTo(replay_->StartOfTrick(std::clamp(trick, 1, replay_->Tricks())));
}

bool ReplayScreen::SetSpeed(int speed) {
  if (speed != 1 && speed != 2 && speed != 4) return false;
  speed_ = speed;
  SetSpeedScale();
  Refresh();
  return true;
}

void ReplayScreen::CycleSpeed() { SetSpeed(speed_ == 1 ? 2 : speed_ == 2 ? 4 : 1); }

void ReplayScreen::SetSpeedScale() const {
  // Tied to a running replay, so that the clock of an ordinary match isn't touched.
  if (replay_) engine::Engine::Get().GetClock().SetTimeScale(speed_);
}

void ReplayScreen::Close() {
  playing_ = false;
  // Done without a check, unlike in OnDestroy, because Start can close the screen before replay_
  // exists.
  engine::Engine::Get().GetClock().SetTimeScale(1);
  GameInfo::gameMode = GameMode::none;
  HelperUtil::screenToOpen = ScreenToOpen::history;
  HelperUtil::LoadScene(SceneName::UI);
}

std::string ReplayScreen::StepText() const {
  if (!replay_) return {};
  // At position 0 this asks for step -1, for which Recorded gives an empty list; the empty line
  // then becomes the start text.
  const std::string line = StepLine(Position() - 1);
  if (!replay_->AtEnd() || replay_->Steps() == 0) return line.empty() && Position() == 0 ? L("replayStart") : line;
  // The end: the last trick's points (its step ends the match), then the result; the
  // tricks each side took lie on the piles.
  const char* result = row_.result == gameplay::MatchResult::won    ? GameMessagesKey::WonMessage
                       : row_.result == gameplay::MatchResult::lost ? GameMessagesKey::LoseMessage
                                                                    : GameMessagesKey::DrawMessage;
  std::string end = L(result);
  if (app.match.game) {
    const auto& m = app.match.game->Model();
    end += ' ';
    end += std::to_string(m.Score(TurnHandler::myTurn));
    end += " : ";
    end += std::to_string(m.Score(TurnHandler::opponentTurn));
  }
  // If the last step decided a trick, its line stays above the result; otherwise the result stands
  // alone.
  const bool trick = std::any_of(replay_->Recorded(Position() - 1).begin(), replay_->Recorded(Position() - 1).end(),
                                 [](const MatchEvent& e) { return e.kind == MatchEventKind::trickDecided; });
  if (!trick || line.empty()) return end;
  std::string both = line;
  both += '\n';
  both += end;
  return both;
}

// Needs replay_ to be set, which StepText checks before calling. The wording follows the step's
// first event, as Apply does.
std::string ReplayScreen::StepLine(int index) const {
  const MatchEvents& step = replay_->Recorded(index);
  if (step.empty()) return {};
  const std::string name = row_.mode == "practice" ? L("computer") : row_.opponent;
  const MatchEvent& head = step.front();
  switch (head.kind) {
    case MatchEventKind::dealt: return L("replayDeal");
    case MatchEventKind::bidAccepted: return L("replayBidAccepted");
    // Comes first in a step only when no revealed bid card stands before it; otherwise the event
    // joins the bidRevealed step below.
    case MatchEventKind::dominantSet: return L("replayNoBid", {{"suit", SuitSign(head.suite)}});
    case MatchEventKind::bidRevealed: {
      const auto settled = std::find_if(step.begin(), step.end(), [](const MatchEvent& e) { return e.kind == MatchEventKind::bidExchanged; });
      const auto outcome = settled != step.end() ? settled->bid : gameplay::BidOutcome::nobodyTakes;
      const std::string card = ExpertHint::CardName(head.card.id);
      if (outcome == gameplay::BidOutcome::playerTakes) return L("replayBidTaken", {{"card", card}});
      if (outcome == gameplay::BidOutcome::opponentTakes) return L("replayBidLost", {{"card", card}, {"name", name}});
      return L("replayBidNobody", {{"card", card}});
    }
    case MatchEventKind::played:
      if (head.side == TurnHandler::myTurn) return L("replayYouPlayed", {{"card", ExpertHint::CardName(head.card.id)}});
      return L("replayTheyPlayed", {{"card", ExpertHint::CardName(head.card.id)}, {"name", name}});
    case MatchEventKind::trickDecided: {
      // `index` is used as a count of the steps before this one, so the trick isn't yet counted as
      // decided: if step 14 decides trick 3, TrickAt(14) gives 3 where TrickAt(15) could give 4.
      const std::string n = std::to_string(replay_->TrickAt(index));
      const std::string points = std::to_string(head.points);
      if (head.winner == TurnHandler::myTurn) return L("replayTrickWon", {{"n", n}, {"points", points}});
      return L("replayTrickLost", {{"n", n}, {"points", points}, {"name", name}});
    }
    case MatchEventKind::drawn: return L("replayDraw");
    default: return {};
  }
}

std::string ReplayScreen::DealMark(const gameplay::HistoryRow& row, bool detailed) {
  const auto it = row.extensions.find("fairDeal");
  if (it == row.extensions.end() || !it->is_object()) return {};
  // A key that is missing or holds something other than a string reads as empty, so a badly typed
  // value in the row is never converted.
  const auto text = [&](const char* key) {
    const auto v = it->find(key);
    return v != it->end() && v->is_string() ? v->get<std::string>() : std::string();
  };
  const std::string mark = text("mark");
  std::string line;
  if (mark == "verified") {
    line = L("dealVerified");
  } else if (mark == "failed") {
    // The reason is one of the check's own; anything else in the file says no more than the mark.
    namespace fd = online::fairdeal;
    const std::string reason = text("reason");
    line = L("dealNotVerified");
    for (fd::Reason r : {fd::Reason::noReveal, fd::Reason::unreadable, fd::Reason::commitment, fd::Reason::ownSeed,
                         fd::Reason::deck, fd::Reason::seen, fd::Reason::gap})
      if (detailed && reason == fd::ReasonKey(r)) line += ": " + L(fd::ReasonKey(r));
  } else {
    return {};
  }
  if (!detailed) return line;
  // The seeds, shortened to what a player can compare by eye with another device's.
  const auto shortSeed = [](const std::string& hex) { return hex.size() > 12 ? hex.substr(0, 12) + "\u2026" : hex; };
  std::string players;
  // Entries without a string clientSeed are skipped. The list appears only along with a server
  // seed, as the line below is built around that.
  if (const auto seeds = it->find("clientSeeds"); seeds != it->end() && seeds->is_array())
    for (const auto& s : *seeds)
      if (s.is_object() && s.contains("clientSeed") && s["clientSeed"].is_string())
        players += (players.empty() ? "" : ", ") + shortSeed(s["clientSeed"].get<std::string>());
  const std::string server = text("serverSeed");
  if (!server.empty()) {
    line += '\n';
    line += L("replaySeeds", {{"server", shortSeed(server)}, {"players", players}});
  }
  return line;
}

std::string ReplayScreen::InfoText() const {
  const std::string deal = DealMark(row_, true);
  const std::string step = StepText();
  return deal.empty() ? step : step + "\n" + deal;
}

void ReplayScreen::Refresh() {
  if (!replay_) return;
  SetLabel(trickText_, L("replayTrick", {{"n", std::to_string(Trick())}, {"total", std::to_string(replay_->Tricks())}}));
  if (auto* slider = trickSlider_.Get()) {
    slider->minValue = 1;
    slider->maxValue = static_cast<float>(std::max(1, replay_->Tricks()));
    slider->interactable = replay_->Tricks() > 1;
    // Set without notifying, so that the slider following the replay isn't taken for a drag by the
    // handler from Bind. With no tricks the range is 1 to 1.
    slider->SetValueWithoutNotify(static_cast<float>(Trick()));
  }
  SetLabel(infoText_, InfoText());
  SetLabel(playLabel_, playing_ ? "\u275A\u275A" : "\u25B6");
  SetLabel(speedLabel_, std::to_string(speed_) + "\u00D7");
}
