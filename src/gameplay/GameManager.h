#pragma once
// The match engine of the match scene. The match itself (deck, hands, table, suit, bid,
// scores, tricks, phase) is a gameplay::Match; this component is its presenter: it shows
// the events the match reports (Present), each kind in one way, and keeps its card lists
// in step with the match. What moves the match on is a driver: in practice the referee
// (the match deciding, the computer opponent answering), online the mirror of the
// server's records; both feed the same model and the same Present. Every step that
// waits (deal, bid, tricks, draws) is a task owned by this component's node, so it ends
// with the match scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"
#include "gameplay/Card.h"
#include "gameplay/Match.h"
#include "gameplay/Rules.h"
#include "gameplay/SuitAndSide.h"
#include "online/SocketRefusal.h"
#include "online/responses/match.h"

class MessagePopUP;
class SocketController;

using TrickRecord = gameplay::TrickRecord;

class AppContext;

class GameManager : public engine::Component {
 public:
  // The match of one client: what it reaches beyond its scene is in `app`.
  explicit GameManager(AppContext& app) : app(app) {}
  AppContext& app;
  ~GameManager() override;
  void OnDestroy() override;
  engine::ListenerId canvasTurned_ = 0;

  // ---- Data ---------------------------------------------------------------------------
  // The cards of the match's deck and hands, in the match's order (read-only views: the
  // model decides, these follow it).
  std::vector<Card*> deck;
  std::vector<Card*> playerCards;
  std::vector<Card*> opponentCards;  // online only
  std::vector<engine::Sprite> dominantIcon;  // by suit - 1
  CardSuite dominantSuite = CardSuite::none;

  engine::Handle<engine::Node> deckBox;
  engine::Handle<engine::HorizontalLayout> myCardsParent;
  engine::Handle<engine::Node> myCardPosition, opponentCardPosition;
  engine::Handle<engine::Node> myWinnerTransform, opponentWinnerTransform;
  engine::Handle<engine::Node> table;
  engine::Handle<engine::Node> opponentCardsParent;
  engine::Handle<engine::Image> dominantImage;
  engine::Handle<engine::Node> dominantHolder;
  engine::Handle<engine::Node> bidPopUpNode;
  MessagePopUP* bidPopUp = nullptr;
  engine::Handle<engine::Image> deckImage;

  Card* myPlayedCard = nullptr;
  Card* opponentPlayedCard = nullptr;
  // The card the bid turned over in this match, empty before it (or after a restored snapshot).
  std::string bidRevealedCard;

  bool cardDistributed = false;
  bool isGameEnd = false;
  bool isRoundEnd = true;
  bool stopAnimation = false;

  // Every trick decided in this match, in order.
  std::vector<TrickRecord> trickHistory;

  const gameplay::Match& Model() const { return match_; }
  // Every card of the match as the deck was built, in catalogue order.
  const std::vector<gameplay::CardFace>& DeckAsBuilt() const { return catalogue_; }
  // Where the server's records (a restoring snapshot) are applied; call SyncLists after.
  gameplay::Match& MutableModel() { return match_; }
  // The card node of an id or a face of this match, or null.
  Card* CardNode(const std::string& id) const;
  Card* CardNode(const gameplay::CardFace& face) const;
  // Rebuilds the card lists from the match.
  void SyncLists();
  // The deck image has a new picture (a bought deck's download arrived): every card
  // showing its back takes it, so no card of the match stays without a back.
  void RepaintBacks();

  // Whether a tap on this card of the hand plays it now: the lifting, the dimming and the
  // tap all ask this, and it asks the match's rule.
  bool MayTap(const Card* card) const;

  // The cards left to draw: the match's deck in practice; online the server's count (the
  // model's deck there also holds every card whose place is unknown).
  int CardsInDeck() const;

  int TableCardsCount() const;
  Card* CardOnTable() const;
  SocketController* socketInstance();

  // Binds the fields to the scene's nodes by key; call before Start.
  void Bind(engine::Node& sceneRoot);
  // The cards lying on the table were placed from the table's marks; a turn of the window
  // moves the marks, and the cards follow.
  void PlaceTableCards();
  // The match scene starts (both modes).
  void Start();

  // ---- The presenter ------------------------------------------------------------------
  // The one way the screen learns what happened in the match: every driver (the practice
  // referee, the online mirror, a replay) hands the events of a step here, and each kind
  // of event is shown in one way whatever its source. Once a step has been shown the
  // driver is told (gameplay::MatchDriver).
  void Present(const gameplay::MatchEvents& events);
  // Every event presented in this match, in order.
  const gameplay::MatchEvents& Presented() const { return presented_; }
  // Places every card where the match holds it (deck, hands, table, piles), no animation.
  void Settle();
  // Keeps the finished match in the history of this device (once; nothing before the end).
  void RecordMatch();
  // The history row of this match once recorded; 0 before.
  std::int64_t RecordedRow() const { return recordedRow_; }
  // Who moves this match on (set with the deck: the practice referee or the online mirror;
  // a replay sets its own once the scene has started).
  void UseDriver(std::unique_ptr<gameplay::MatchDriver> driver);
  // Ends every step still being shown (a replay moving elsewhere): the moves stop where
  // they are and no driver hears of them; Settle then places the cards.
  void StopFlows();
  // Lays the opponent's hand face up in its place (a replay of a deal known in full), or
  // hides it again as a hand of backs.
  void LayOpenHand(bool open);

  // ---- The practice driver and the entry points of the match ---------------------------
  void InitCards();
  void DistributeCards();
  void InitGame();
  void ShowBidPopUp(float time, const std::string& turnUser);
  void HideBidPopUp();
  void BidWinner(const std::string& winner, const std::string& cardId);
  Card* GetBidCard(const std::string& cardId);
  void GetDominantIcon(CardSuite cardSuite);
  // The icon of a suit in the deck's colours (the four-colour deck has its own diamonds and clubs).
  engine::Sprite DominantIconSprite(CardSuite cardSuite) const;
  void HideDominantIcon();
  void CheckStuck(std::function<void(bool)> stuckStatus);

  void PlayCard(Card* cardToPlay, TurnHandler cardPlayedBy, bool canPlaySound);
  bool GetWinner();
  void DistributeSingleCard(TurnHandler playerTurn);
  int CompleteAllTweens(bool withCallbacks);
  // What the practice referee does once a step has been shown.
  void PracticeShown(const gameplay::MatchEvent& step);

  // Width over height of the screen; picks the fan step and the draw offset.
  static inline float screenAspect = 1080.0f / 1920.0f;

  // Where a card of a non-default deck gets its back picture: set by whoever can fetch
  // remote pictures (called with the address and the image to fill). Without it the deck
  // image keeps the picture of the scene.
  static inline std::function<void(const std::string& url, engine::Handle<engine::Image> image)> remotePicture;

  // ---- Online mirror entry points -----------------------------------------------------
  // The socket handlers call these with what the server decided; the match model follows
  // and the screen animates it. The server tells this client only what it may see: the
  // deck and the opponent's hand are backs until a card is played or turned by the bid,
  // so the model's deck online is every card whose place is not known.
  void SendCard(Card* card);
  // Deals the stored start record (the match scene's start calls it through DistributeCards).
  void DealOnline(const halvorn::socket::responses::GameStartResponse& start);
  // A turn named by the server; `bid` for the bid card turn.
  void OnlineTurn(const std::string& turnUser, float seconds, bool localTime = true);
  // A card the server says `turnUser` played; false when the mirror cannot place it (it
  // then asks the server for the state).
  bool OnlinePlayCard(const std::string& turnUser, const std::string& cardId);
  // The bid ended without a revealed card: the server drew this suit.
  void OnlineDominant(CardSuite suit);
  void SetWinner(TurnHandler winner, int points, int deckCount, const std::string& effect);
  void DistributeSingleCardMultiplayer(const std::string& myCard, const std::string& opponentCard);
  // The deck's size as the server counts it (the hidden deck of a record).
  void SetServerDeckCount(int count);
  int ServerDeckCount() const { return serverDeckCount_; }
  // Replaces the mirrored match with the server's snapshot and shows it.
  void RestoreOnline(const halvorn::socket::responses::MatchDetails& details);
  // Asks the server for the whole state once the mirror and the server disagree; at most
  // once a second.
  void RequestState(const std::string& why);
  // What a refused move of this match does: sent with each move.
  RefusalHandler RefusedMove();
  int StateRequests() const { return stateRequests_; }

 private:
  friend class GameManagerTestAccess;
  // How each kind of step looks, written once for every driver.
  engine::Task DealFlow(gameplay::MatchEvents dealt);
  void ShowPlayed(const gameplay::MatchEvent& e);
  engine::Task PlayedFlow(Card* card, gameplay::MatchEvent e);
  void ShowBidExchange(const gameplay::MatchEvent& e);
  engine::Task BidFlow(gameplay::MatchEvent e, Card* revealed, Card* mine, Card* theirs);
  void ShowTrick(const gameplay::MatchEvent& e);
  engine::Task CollectFlow(gameplay::MatchEvent e, Card* mine, Card* theirs);
  engine::Task DrawFlow(gameplay::MatchEvents drawn);
  void Shown(const gameplay::MatchEvent& step);
  bool OnTable(const Card* card) const;
  bool InAHand(const Card* card) const;
  std::vector<Card*>& OpponentList();

  // The practice referee.
  void UsePracticeDriver();
  engine::Task EmptyDeckFlow();
  void AnswerBid(bool accept);
  void AfterPlay();
  void StartPracticeTurn(TurnHandler side);

  void Run(engine::Task task);
  void Reparent(Card* card, engine::Node* parent, int index = -1);
  void PlayDistributeSound();
  void StopDistributeSound();
  void UpdateOpponentHand();
  void SetHandLayout(bool on);
  void Map(const std::vector<gameplay::CardFace>& from, std::vector<Card*>& to) const;
  std::vector<Card*>& AiCards();

  // The online driver.
  void UseOnlineDriver();
  engine::Task BidPopUpCheck();
  void WatchBidQuestion();
  void AnswerBidToServer(bool accept);
  void AfterServerBid();
  // Rewrites the model's state through its snapshot (what the server told that no move
  // of the model expresses: a hidden draw, a drawn suit, a face learnt late).
  template <typename F>
  void Amend(F&& change) {
    gameplay::MatchSnapshot s = match_.Snapshot();
    change(s);
    match_.Restore(s);
  }
  // The model's deck := every card of the catalogue whose place is not known.
  void ReconcilePool(gameplay::MatchSnapshot& s) const;
  gameplay::CardFace CatalogueFace(const std::string& id) const;
  TurnHandler SideOf(const std::string& userId) const;
  void ShowDeckCount();

  std::vector<gameplay::CardFace> catalogue_;
  std::vector<std::string> collected_;  // ids taken by tricks
  int serverDeckCount_ = 0;
  int stateRequests_ = 0;
  double lastStateRequest_ = -1e9;
  double bidShownAt_ = -1;  // real time of the open bid question; -1: none
  bool bidCheckRunning_ = false;

  gameplay::Match match_;
  gameplay::MatchEvents presented_;
  gameplay::MatchDriver* driver_ = nullptr;
  std::unique_ptr<gameplay::MatchDriver> ownedDriver_;
  double playedAt_ = 0;  // game time of the last practice move
  std::int64_t recordedRow_ = 0;
  std::vector<Card*> slots_;  // the match's card nodes, by CardFace::slot
  // The side whose clock runs in practice: the match refuses any other side's move, and
  // this refuses a move before the side's clock has started.
  TurnHandler awaitingSide_ = TurnHandler::none;
  engine::Handle<engine::Node> self_;
  std::vector<engine::TaskHandle> flows_;  // the steps being shown
};
