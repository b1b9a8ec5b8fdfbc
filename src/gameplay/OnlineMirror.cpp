// The online branches of the match engine: the server referees and this mirrors it. Each
// entry point first brings the match model in step with what the server said, then
// animates the change; whatever became of the animation, the screen ends on the model
// (Settle). The server shows this client only its own cards and the faces played
// or turned by the bid, so the model's deck online holds every card whose place is not
// known, and the opponent's unseen cards are backs.
#include <algorithm>

#include "configuration/DebugMessage.h"
#include "configuration/GameLibrary.h"
#include "configuration/GameMessages.h"
#include "engine/Engine.h"
#include "gameplay/ChatHandler.h"
#include "gameplay/EffectsHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/TablePresenter.h"
#include "gameplay/TurnManager.h"
#include "online/SocketController.h"
#include "shell/AppContext.h"
#include "shell/AudioManager.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace records = halvorn::socket::responses;
using gameplay::CardFace;
using gameplay::MatchEvent;
using gameplay::MatchEventKind;
using gameplay::MatchPhase;

namespace {
double RealNow() { return engine::Engine::Get().GetClock().RealTime(); }
constexpr double kBidQuestionLimit = 32.0;

// The turn clock's skip action online: the player may no longer play; the server moves.
void ClearMyTurn(AppContext& app) {
  if (auto* tm = app.match.turns) tm->IsMyTurn = false;
}
}  // namespace

// There is no "nobody" answer here: an empty id gives the opponent, even when the player's own id
// is empty too. Callers for whom an empty id means nobody, such as BidWinnerOnline and
// RestoreOnline, test for it before calling.
TurnHandler GameManager::SideOf(const std::string& userId) const {
  return !userId.empty() && userId == PlayerState::Id ? TurnHandler::myTurn : TurnHandler::opponentTurn;
}

// An id that is not in the catalogue returns a default face, which is the same as a back. Callers
// therefore use Known() on the result as the test for "is this a real card".
CardFace GameManager::CatalogueFace(const std::string& id) const {
  for (const CardFace& f : catalogue_)
    if (f.id == id) return f;
  return {};
}

// Rebuilds the model's deck from nothing as the catalogue minus every id in a hand, on the table
// or in collected_. Backs have no id and take nothing out, so the pool is larger than the server's
// deck. With a catalogue of 40, five known cards in hand and five backs opposite, the pool holds
// 35 while the server's deck holds 30.
void GameManager::ReconcilePool(gameplay::MatchSnapshot& s) const {
  auto placed = [&](const std::string& id) {
    auto in = [&](const std::vector<CardFace>& v) {
      return std::any_of(v.begin(), v.end(), [&](const CardFace& c) { return c.id == id; });
    };
    if (in(s.myHand) || in(s.opponentHand)) return true;
    if (std::any_of(s.table.begin(), s.table.end(), [&](const gameplay::PlayedCard& p) { return p.card.id == id; })) return true;
    // Collected tricks are remembered only as ids in this list. A card missing from it after its
    // trick would return to the pool as if it could still be drawn.
    return std::find(collected_.begin(), collected_.end(), id) != collected_.end();
  };
  s.deck.clear();
  for (const CardFace& f : catalogue_)
    if (!placed(f.id)) s.deck.push_back(f);
  // A face learnt from its id alone gets the catalogue's points and its card node.
  for (auto* hand : {&s.myHand, &s.opponentHand})
    for (CardFace& c : *hand)
      if (c.Known() && c.slot < 0) c = CatalogueFace(c.id).Known() ? CatalogueFace(c.id) : c;
  // Table cards get the same completion as the hands, because a face that entered the model by id
  // alone has a negative slot and so no card node to show.
  for (auto& p : s.table)
    if (p.card.slot < 0 && CatalogueFace(p.card.id).Known()) p.card = CatalogueFace(p.card.id);
}

void GameManager::SetServerDeckCount(int count) {
  // This count is kept apart from the model's deck, whose size also includes the opponent's unseen
  // cards and would show too many.
  serverDeckCount_ = std::max(0, count);
  ShowDeckCount();
}

void GameManager::ShowDeckCount() {
  if (auto* ui = app.match.screen) ui->SetDeckCount(serverDeckCount_);
}

RefusalHandler GameManager::RefusedMove() {
  return [self = GetNode()->GetHandle(), this](const SocketRefusal& refusal) {
    if (!self) return false;
    // The server did not take the move: its reason, and the table as the server has it
    // (whose turn, which cards), since this client may have it wrong.
    HelperUtil::ShowSecondaryMessage(refusal.message, PopupOptions::ServerNotice());
    RequestState("a move refused: " + refusal.message);
    return true;
  };
}

void GameManager::RequestState(const std::string& why) {
  DebugMessage::Log("Match out of step, asking for the state::: " + why);
  const double now = RealNow();
  // At most one request goes out per second, and those in between are dropped, not queued. After a
  // request at 10.0 one at 10.4 is only logged and one at 11.0 is sent. The log line stands before
  // this test, so each reason is recorded even when nothing is emitted.
  if (now - lastStateRequest_ < 1.0) return;
  lastStateRequest_ = now;
  ++stateRequests_;
  if (auto* socket = socketInstance()) socket->Emit(SocketSystem::GameState_SE);
}

// ---- Deal ---------------------------------------------------------------------------------

void GameManager::DealOnline(const records::GameStartResponse& start) {
  cardDistributed = false;
  if (HelperUtil::instance && HelperUtil::instance->isReconnecting) return;  // the snapshot rebuilds the cards
  std::vector<CardFace> mine, theirs;
  bool unknown = false;
  auto dealt = [&](const std::string& id) {
    auto in = [&](const std::vector<CardFace>& v) {
      return std::any_of(v.begin(), v.end(), [&](const CardFace& f) { return f.id == id; });
    };
    return in(mine) || in(theirs);
  };
  // A card is dealt once: an id named twice, or not in the catalogue, is out of step.
  for (const auto& c : start.cards) {
    CardFace f = CatalogueFace(c.value);
    if (!f.Known() || dealt(f.id)) {
      unknown = true;
      continue;
    }
    mine.push_back(f);
  }
  for (const auto& c : start.opponentCards) {
    CardFace f = c.value.empty() ? CardFace{} : CatalogueFace(c.value);
    if (f.Known() && dealt(f.id)) {
      unknown = true;
      f = CardFace{};
    }
    theirs.push_back(f);
  }
  const gameplay::MatchEvents hands = match_.DealFrom(mine, theirs, start.bidRound);
  Amend([this](gameplay::MatchSnapshot& s) { ReconcilePool(s); });
  serverDeckCount_ = static_cast<int>(start.deck.size());
  if (unknown) {
    RequestState("a dealt card is not in the catalogue");
  } else if (mine.empty()) {
    // Every start deals the player a hand; the start is read afresh, so a body without one
    // leaves the hand empty rather than the last match's.
    RequestState("a start without the player's hand");
  }

  Present(hands);
}

// ---- Bid question -------------------------------------------------------------------------

void GameManager::WatchBidQuestion() {
  bidShownAt_ = RealNow();
  // One check for the whole match scene, whatever the number of questions.
  if (!bidCheckRunning_) {
    bidCheckRunning_ = true;
    Run(BidPopUpCheck());
  }
}

// A fallback for a question that nothing else has closed. It looks once per real second, so a
// popup shown at 100.0 goes at the first look after 132.0, about a second later at most. Real time
// is used so that game time does not affect the limit.
engine::Task GameManager::BidPopUpCheck() {
  while (true) {
    co_await engine::WaitRealSeconds(1.0);
    if (bidShownAt_ >= 0 && RealNow() - bidShownAt_ > kBidQuestionLimit) {
      HideBidPopUp();
      bidShownAt_ = -1;
    }
  }
}

void GameManager::AnswerBidToServer(bool accept) {
  HideBidPopUp();
  bidShownAt_ = -1;
  if (auto* tm = app.match.turns) tm->StopTurn();
  if (auto* socket = socketInstance())
    socket->Request(SocketSystem::BidRound_SE, records::BidRoundRequest{accept}, RefusedMove());
  cardDistributed = true;
}

// ---- Turns and played cards ---------------------------------------------------------------

void GameManager::OnlineTurn(const std::string& turnUser, float seconds, bool localTime) {
  const TurnHandler side = SideOf(turnUser);
  Present(match_.ApplyTurn(side));
  if (auto* tm = app.match.turns) {
    tm->StopTurn();
    tm->StartTurn(seconds, side, [client = &app] { ClearMyTurn(*client); }, localTime);
  }
}

bool GameManager::OnlinePlayCard(const std::string& turnUser, const std::string& cardId) {
  const TurnHandler side = SideOf(turnUser);
  if (cardId.empty()) return false;
  const auto& hand = match_.Hand(side);
  const bool held = std::any_of(hand.begin(), hand.end(), [&](const CardFace& c) { return c.id == cardId; });
  const bool back = std::any_of(hand.begin(), hand.end(), [](const CardFace& c) { return !c.Known(); });
  // The player's own cards are all known: an id not in the hand is a fault somewhere.
  if (!held && (side == TurnHandler::myTurn || !back || !CatalogueFace(cardId).Known())) {
    RequestState("played card not in that hand: " + cardId);
    return false;
  }
  // The server named the mover: a turn the mirror missed must not refuse the card.
  if (match_.Awaiting() != side) Present(match_.ApplyTurn(side));
  const gameplay::MatchEvents played = match_.Play(side, cardId);
  if (played.empty()) {
    RequestState("played card refused: " + cardId);
    return false;
  }
  Amend([this](gameplay::MatchSnapshot& s) { ReconcilePool(s); });
  Present(played);
  return true;
}

void GameManager::OnlineDominant(CardSuite suit) {
  Present(match_.ApplyDominant(suit));
}

// ---- Bid result ---------------------------------------------------------------------------

void GameManager::AfterServerBid() {
  Amend([this](gameplay::MatchSnapshot& s) {
    ReconcilePool(s);
    if (s.phase != MatchPhase::over) s.phase = MatchPhase::trick;
  });
}

// ---- Tricks and draws ---------------------------------------------------------------------

void GameManager::SetWinner(TurnHandler winner, int points, int /*deckCount*/, const std::string& effect) {
  if (winner == TurnHandler::none) return;
  if (auto* audio = app.audio) audio->SetMovementAudioSource(AudioClipName::DistributeCard, true);
  isRoundEnd = false;
  for (const auto& p : match_.Table()) collected_.push_back(p.card.id);
  const gameplay::MatchEvents decided = match_.ApplyTrickResult(winner, points);
  if (!effect.empty()) {
    if (auto* fx = app.match.effects) fx->ShowEffects(effect, winner == TurnHandler::myTurn);
  }
  Present(decided);
}

void GameManager::DistributeSingleCardMultiplayer(const std::string& myCard, const std::string& opponentCard) {
  // Cards are drawn only after a trick: a draw at any other time means a missed event.
  if (match_.Phase() != MatchPhase::drawing) {
    RequestState("a draw outside the draw");
    return;
  }
  cardDistributed = false;
  // Who drew is told by the deck: the trick's winner first, then the other while it lasts.
  const TurnHandler winner = match_.LastWinner();
  const int before = serverDeckCount_;
  const bool opponentDraws = !opponentCard.empty() || before >= 2 || (before == 1 && winner == TurnHandler::opponentTurn);
  const bool iDraw = !myCard.empty();
  if (iDraw && !CatalogueFace(myCard).Known()) RequestState("drawn card not in the catalogue: " + myCard);
  const gameplay::MatchEvents drawn =
      match_.ApplyDraw(CatalogueFace(myCard).Known() ? myCard : std::string(), opponentCard, opponentDraws);
  const bool iDrew = std::any_of(drawn.begin(), drawn.end(), [](const MatchEvent& e) { return e.kind == MatchEventKind::drawn && e.side == TurnHandler::myTurn; });
  Amend([&](gameplay::MatchSnapshot& s) {
    // A card the pool does not hold (a face learnt elsewhere) is still the player's.
    if (iDraw && !iDrew && CatalogueFace(myCard).Known()) s.myHand.push_back(CatalogueFace(myCard));
    ReconcilePool(s);
    if (s.phase == MatchPhase::drawing) s.phase = MatchPhase::trick;
  });
  serverDeckCount_ = std::max(0, before - (iDraw ? 1 : 0) - (opponentDraws ? 1 : 0));
  if (drawn.empty()) {
    Settle();
    cardDistributed = true;
    return;
  }
  Present(drawn);
}

// ---- The online driver: the server referees --------------------------------------------------

namespace {
// The server moves an online match on: a shown step only settles the screen on the model.
class OnlineDriver final : public gameplay::MatchDriver {
 public:
  explicit OnlineDriver(GameManager& gm) : gm_(gm) {}
  void Shown(const MatchEvent& step) override {
    if (step.kind == MatchEventKind::trickDecided) {
      if (auto* audio = gm_.app.audio) audio->StopMovementAudioSource(true);
      gm_.isRoundEnd = true;
    }
    if (step.kind == MatchEventKind::dealt || step.kind == MatchEventKind::drawn) gm_.Settle();
  }

 private:
  GameManager& gm_;
};
}  // namespace

void GameManager::UseOnlineDriver() { UseDriver(std::make_unique<OnlineDriver>(*this)); }

// ---- Restoring snapshot -------------------------------------------------------------------

void GameManager::RestoreOnline(const records::MatchDetails& d) {
  gameplay::MatchSnapshot s;
  auto face = [this](const std::string& id) { return id.empty() ? CardFace{} : CatalogueFace(id); };
  bool unknown = false;
  auto holds = [](const std::vector<CardFace>& v, const std::string& id) {
    return std::any_of(v.begin(), v.end(), [&](const CardFace& f) { return f.id == id; });
  };
  // Each card in one place: a second mention of an id is out of step and dropped.
  for (const auto& c : d.cards) {
    CardFace f = face(c.value);
    if (!f.Known() || holds(s.myHand, f.id)) {
      unknown = true;
      continue;
    }
    s.myHand.push_back(f);
  }
  for (const auto& c : d.opponentCards) {
    CardFace f = face(c.value);
    if (f.Known() && (holds(s.myHand, f.id) || holds(s.opponentHand, f.id))) {
      unknown = true;
      f = CardFace{};
    }
    s.opponentHand.push_back(f);
  }
  // A card on the table that a hand still names was played from that hand; the player's
  // own card on the opponent's side is out of step.
  for (auto [side, id] : {std::pair{TurnHandler::myTurn, &d.myCardPlayed.value}, std::pair{TurnHandler::opponentTurn, &d.opponentCardPlayed.value}}) {
    const CardFace f = face(*id);
    if (!f.Known()) continue;
    auto& own = side == TurnHandler::myTurn ? s.myHand : s.opponentHand;
    auto& other = side == TurnHandler::myTurn ? s.opponentHand : s.myHand;
    if (holds(other, f.id) || std::any_of(s.table.begin(), s.table.end(), [&](const gameplay::PlayedCard& p) { return p.card.id == f.id; })) {
      unknown = true;
      continue;
    }
    if (auto it = std::find_if(own.begin(), own.end(), [&](const CardFace& c) { return c.id == f.id; }); it != own.end())
      own.erase(it);
    s.table.push_back({side, f});
  }
  s.dominant = d.dominantSuite.empty() ? CardSuite::none : CardEssentials::GetCardSuite(d.dominantSuite.substr(0, 1));
  // A total is never negative.
  s.myScore = std::max(0, d.myPoints);
  s.opponentScore = std::max(0, d.opponentPoints);
  s.myTricks = match_.TricksTaken(TurnHandler::myTurn);
  s.opponentTricks = match_.TricksTaken(TurnHandler::opponentTurn);
  s.awaiting = d.turn.empty() ? TurnHandler::none : SideOf(d.turn);
  if (d.bidRound)
    s.phase = s.table.size() >= 2 ? MatchPhase::bidResolve : MatchPhase::bidPlay;
  else
    s.phase = s.table.size() >= 2 ? MatchPhase::trickComplete : MatchPhase::trick;
  // Whatever is neither in a hand, on the table nor in the deck has been collected.
  collected_.clear();
  const auto deckLeft = d.deck.size();
  std::vector<std::string> placed;
  for (const auto& f : s.myHand) placed.push_back(f.id);
  for (const auto& f : s.opponentHand)
    if (f.Known()) placed.push_back(f.id);
  for (const auto& p : s.table) placed.push_back(p.card.id);
  const std::size_t unseen = s.opponentHand.size() - static_cast<std::size_t>(std::count_if(s.opponentHand.begin(), s.opponentHand.end(), [](const CardFace& c) { return c.Known(); }));
  // The pool keeps as many unplaced cards as the deck and the unseen hand hold; the rest
  // (which ones the server does not say) count as collected, so the pool's size is right.
  std::vector<std::string> unplaced;
  for (const auto& f : catalogue_)
    if (std::find(placed.begin(), placed.end(), f.id) == placed.end()) unplaced.push_back(f.id);
  const std::size_t keep = deckLeft + unseen;
  for (std::size_t i = keep; i < unplaced.size(); ++i) collected_.push_back(unplaced[i]);
  ReconcilePool(s);
  match_.Restore(s);
  serverDeckCount_ = static_cast<int>(deckLeft);
  if (unknown) RequestState("a card of the snapshot is not in the catalogue");

  // Every collected card lies hidden on a pile.
  for (const auto& id : collected_)
    if (Card* c = CardNode(id)) {
      c->GetNode()->SetActive(false);
      if (c->GetNode()->Parent() != myWinnerTransform.Get() && c->GetNode()->Parent() != opponentWinnerTransform.Get())
        Reparent(c, myWinnerTransform.Get());
    }
  myPlayedCard = opponentPlayedCard = nullptr;
  Settle();
  // The rebuilt hand takes taps again, whatever step the snapshot cut short.
  cardDistributed = true;
  if (s.dominant == CardSuite::none)
    HideDominantIcon();
  else
    GetDominantIcon(s.dominant);
  if (auto* ui = app.match.screen) ui->SetPoints(s.myScore, s.opponentScore);
  UpdateOpponentHand();
}

// ---- The socket handlers' view of the match scene -----------------------------------------

namespace {
class Mirror final : public online::MatchMirror {
 public:
  explicit Mirror(AppContext& app) : app(app) {}
  bool Ready() const override { return app.match.game != nullptr; }
  bool IsGameEnd() const override { return Gm()->isGameEnd; }

  void BidCardTurn(const std::string& turn, float seconds) override { Gm()->OnlineTurn(turn, seconds); }
  // Whether the bid runs the match knows from the deal and the bid's events.
  void BidQuestion(bool /*bidRound*/, const std::string& turn, float seconds) override {
    Gm()->ShowBidPopUp(seconds, turn);
  }
  void BidResult(const records::UpdatedMatchDetails& body) override {
    auto* gm = Gm();
    gm->stopAnimation = false;
    if (auto* tm = Clock()) tm->StopTurn();
    gm->HideBidPopUp();
    gm->SetServerDeckCount(static_cast<int>(body.deck.size()));
    if (body.randomCardFromDeck.value.empty()) {
      const CardSuite suit = body.dominantSuite.empty() ? CardSuite::none : CardEssentials::GetCardSuite(body.dominantSuite.substr(0, 1));
      // A bid result names the suit: without one the mirror keeps its own and asks.
      if (suit == CardSuite::none)
        gm->RequestState("a bid result without a suit: " + body.dominantSuite.substr(0, 16));
      else
        gm->OnlineDominant(suit);
    } else
      gm->BidWinner(body.bidWinner, body.randomCardFromDeck.value);
    // The record names the player's whole hand: a mirror that disagrees asks for the state.
    const auto& hand = gm->Model().Hand(TurnHandler::myTurn);
    bool same = hand.size() == body.cards.size();
    for (const auto& c : body.cards)
      same = same && std::any_of(hand.begin(), hand.end(), [&](const CardFace& f) { return f.id == c.value; });
    if (!same) gm->RequestState("the hand after the bid differs");
  }
  void Turn(const std::string& turn, float seconds) override { Gm()->OnlineTurn(turn, seconds); }
  void PlayedCard(const records::PlayCardResponse& body) override {
    // The server's clock played it: both screens say so, each in its own words.
    if (Gm()->OnlinePlayCard(body.turn, body.card) && body.automatic && app.match.table)
      app.match.table->TimeRanOut(body.turn == PlayerState::Id ? TurnHandler::myTurn : TurnHandler::opponentTurn);
  }
  void TrickResult(const records::RoundEndResponse& body) override {
    auto* gm = Gm();
    if (gm->Model().Table().size() != 2) gm->RequestState("a trick result without both cards");
    const TurnHandler winner = body.winner ? TurnHandler::myTurn : TurnHandler::opponentTurn;
    // The winner's new total never falls (a missing or negative one would): kept, and asked.
    int points = body.points;
    if (points < gm->Model().Score(winner)) {
      gm->RequestState("a trick result whose total fell: " + std::to_string(points));
      points = gm->Model().Score(winner);
    }
    gm->SetWinner(winner, points, 0, body.specialMove);
    gm->SetServerDeckCount(static_cast<int>(body.deck.size()));
    if (!body.gameComplete) return;
    gm->HideBidPopUp();
    if (auto* tm = Clock()) tm->StopTurn();
    const auto& m = gm->Model();
    gm->MutableModel().End(body.gameDraw ? gameplay::MatchResult::draw
                                         : gameplay::ResultOf(m.Score(TurnHandler::myTurn), m.Score(TurnHandler::opponentTurn)));
    gm->RecordMatch();
    if (auto* ui = Screen()) ui->SetResultPopUp(body.gameDraw ? std::string() : body.gameWinner, body.tournamentEnd);
  }
  void Draw(const records::DeckCardResponse& body) override { Gm()->DistributeSingleCardMultiplayer(body.card, body.opponentCard); }
  bool GameWin(const records::GameWinResponse& body) override {
    auto* gm = Gm();
    if (gm->isGameEnd) return false;
    gm->isGameEnd = true;
    gm->CompleteAllTweens(false);
    if (auto* tm = Clock()) tm->StopTurn();
    gm->HideBidPopUp();
    // The match ends here (the opponent left): it is kept as it stands.
    gm->MutableModel().End(!body.winnerId.empty() && body.winnerId == PlayerState::Id ? gameplay::MatchResult::won
                                                                                      : gameplay::MatchResult::lost);
    gm->RecordMatch();
    if (auto* ui = Screen()) ui->SetResultPopUp(body.winnerId, false);
    return true;
  }
  void Chat(const std::string& imageUrl) override {
    DebugMessage::Log("Emoji received::: " + imageUrl);
    if (app.match.chat) app.match.chat->OnChatReceived(imageUrl);
  }
  void Restore(const records::SelfMatchDetailsResponse& body) override {
    auto* gm = Gm();
    const auto& d = body.matchDetails;
    gm->stopAnimation = true;
    gm->HideBidPopUp();
    gm->CompleteAllTweens(true);
    gm->RestoreOnline(d);
    if (auto* ui = Screen()) ui->SetOpponentDetails(d.opponent.userName, d.opponent.profileImage, d.opponent.avatar, d.opponent.badge);
    // What is left of a turn is never more than a whole turn.
    const float left = std::clamp(d.turnleftTime, 0.0f, static_cast<float>(HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().turnTime : 30));
    if (d.bidRound && !d.bidStatus && !d.turn.empty()) {
      gm->ShowBidPopUp(left, d.turn);
    } else if (!d.turn.empty()) {
      gm->OnlineTurn(d.turn, left, false);
    } else if (auto* tm = Clock()) {
      tm->StopTurn();
    }
    HelperUtil::HideLoading();
    HelperUtil::HideSecondaryLoading();
  }
  void RequestState(const std::string& why) override { Gm()->RequestState(why); }
  void ApplicationPause(bool paused) override {
    if (GameInfo::gameMode == GameMode::practice) {
      if (auto* tm = Clock()) paused ? tm->PauseTimer() : tm->ResumeTimer();
      return;
    }
    if (paused) Gm()->stopAnimation = true;
  }

 private:
  GameManager* Gm() const { return app.match.game; }
  TurnManager* Clock() const { return app.match.turns; }
  GameplayUIManager* Screen() const { return app.match.screen; }
  AppContext& app;
};
}  // namespace

void gameplay::InstallOnlineMirror(AppContext& app) { app.matchMirror = std::make_shared<Mirror>(app); }
