#pragma once
// The match engine of the match scene. The match itself (deck, hands, table, suit, bid,
// scores, tricks, phase) is a gameplay::Match; this component animates what the match
// reports and keeps its card lists in step with it. In practice the match is the referee;
// online it will be fed from the server's records through the same model. Every step
// that waits (deal, bid, tricks, draws) is a task owned by this component's node, so it
// ends with the match scene.
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"
#include "gameplay/Card.h"
#include "gameplay/Match.h"
#include "gameplay/Rules.h"
#include "shell/Enums.h"

class MessagePopUP;
class SocketController;

using TrickRecord = gameplay::TrickRecord;

class GameManager : public engine::Component {
 public:
  static inline GameManager* instance = nullptr;
  ~GameManager() override;
  void OnDestroy() override;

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

  bool cardDistributed = false;
  bool isBid = false;
  bool isGameEnd = false;
  bool cardsInitialized = false;
  bool isBidRound = false;
  bool isRoundEnd = true;
  bool stopAnimation = false;

  // Every trick decided in this match, in order.
  std::vector<TrickRecord> trickHistory;

  const gameplay::Match& Model() const { return match_; }
  // Where the server's records (a restoring snapshot) are applied; call SyncLists after.
  gameplay::Match& MutableModel() { return match_; }
  // The card node of an id or a face of this match, or null.
  Card* CardNode(const std::string& id) const;
  Card* CardNode(const gameplay::CardFace& face) const;
  // Rebuilds the card lists from the match.
  void SyncLists();

  int TableCardsCount() const;
  Card* CardOnTable() const;
  static SocketController* socketInstance();

  // Binds the fields to the scene's nodes by key; call before Start.
  void Bind(engine::Node& sceneRoot);
  // The match scene starts (both modes).
  void Start();

  // ---- Practice flow ------------------------------------------------------------------
  void InitCards();
  void DistributeCards();
  void InitGame();
  void ShowBidPopUp(float time, const std::string& turnUser);
  void HideBidPopUp();
  void BidWinner(const std::string& winner, const std::string& cardId);
  Card* GetBidCard(const std::string& cardId);
  void GetDominantIcon(CardSuite cardSuite);
  void HideDominantIcon();
  void CheckStuck(std::function<void(bool)> stuckStatus);

  void PlayCard(Card* cardToPlay, TurnHandler cardPlayedBy, bool canPlaySound);
  bool GetWinner();
  void DistributeSingleCard(TurnHandler playerTurn);
  int CompleteAllTweens(bool withCallbacks);

  // Width over height of the screen; picks the fan step and the draw offset.
  static inline float screenAspect = 1080.0f / 1920.0f;

  // Where a card of a non-default deck gets its back picture: set by whoever can fetch
  // remote pictures (called with the address and the image to fill). Without it the deck
  // image keeps the picture of the scene.
  static inline std::function<void(const std::string& url, engine::Handle<engine::Image> image)> remotePicture;

  // ---- Online mirror entry points -----------------------------------------------------
  // Kept here so the socket handlers have one engine to call; their bodies belong to the
  // online mirror and do nothing in practice builds without it.
  void SendCard(Card* card);

 private:
  friend class GameManagerTestAccess;
  // The flows that wait, each a task of this node.
  engine::Task DealFlow(gameplay::MatchEvents dealt);
  engine::Task PlayedFlow(Card* card, TurnHandler side);
  engine::Task BidFlow(gameplay::BidOutcome outcome, Card* revealed, Card* mine, Card* theirs);
  engine::Task CollectFlow(TurnHandler winner, Card* mine, Card* theirs);
  engine::Task DrawFlow(gameplay::MatchEvents drawn);
  engine::Task EmptyDeckFlow();
  void Run(engine::Task task);
  void AnswerBid(bool accept);
  void AfterPlay();
  void Reparent(Card* card, engine::Node* parent, int index = -1);
  void PlayDistributeSound();
  void StopDistributeSound();
  void UpdateOpponentHand();
  void StartPracticeTurn(TurnHandler side);
  void SetHandLayout(bool on);
  void Map(const std::vector<gameplay::CardFace>& from, std::vector<Card*>& to) const;
  std::vector<Card*>& AiCards();

  gameplay::Match match_;
  std::vector<Card*> slots_;  // the match's card nodes, by CardFace::slot
  // The side whose clock runs in practice: the match refuses any other side's move, and
  // this refuses a move before the side's clock has started.
  TurnHandler awaitingSide_ = TurnHandler::none;
  engine::Handle<engine::Node> self_;
};
