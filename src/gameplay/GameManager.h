#pragma once
// The match engine of the match scene. In practice it is the referee: it builds the deck,
// deals, runs the bid round, takes the cards of both sides, decides and collects tricks,
// makes both sides draw and ends the match. Online it mirrors the game server through the
// entry points kept apart at the end of the class (filled in by the online mirror).
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"
#include "gameplay/Card.h"
#include "gameplay/Rules.h"
#include "shell/Enums.h"

class MessagePopUP;
class SocketController;

// What the match engine records of each decided trick (read by the simulation's checks).
struct TrickRecord {
  std::string myCardId;
  std::string opponentCardId;
  CardSuite dominantSuite = CardSuite::none;
  TurnHandler leader = TurnHandler::none;
  TurnHandler winner = TurnHandler::none;
  int points = 0;
};

class GameManager : public engine::Component {
 public:
  static inline GameManager* instance = nullptr;
  ~GameManager() override;
  void OnDestroy() override;

  // ---- Data ---------------------------------------------------------------------------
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
  // A delayed step of this match: dropped when the manager is gone or, unless
  // `keepInMenu`, once the menu scene is current.
  engine::TaskHandle Later(std::function<void()> step, float seconds, bool keepInMenu = false);
  void Reparent(engine::Node* node, engine::Node* parent, int index = -1);
  void PlayDistributeSound();
  void StopDistributeSound();
  void UpdateOpponentHand();
  void StartPracticeTurn(TurnHandler side);
  void CollectTrick(TurnHandler winner);
  void SetHandLayout(bool on);
  static void Remove(std::vector<Card*>& list, Card* card);
  std::vector<Card*>& AiCards();

  // The side whose move the engine waits for in practice: a move from any other side, or
  // a second move of the same side, is refused.
  TurnHandler awaitingSide_ = TurnHandler::none;
  engine::Handle<engine::Node> self_;
};
