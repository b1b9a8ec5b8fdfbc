#include "gameplay/GameManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "gameplay/AIHandler.h"
#include "gameplay/GameplayUIManager.h"
#include "gameplay/TurnManager.h"
#include "online/SocketController.h"
#include "shell/AudioManager.h"
#include "shell/DebugMessage.h"
#include "shell/GameLibrary.h"
#include "shell/GameMessages.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "shell/State.h"

namespace {
std::string L(const std::string& key) {
  if (!HelperUtil::HasGameLibrary()) return {};
  return HelperUtil::GameLibrary().GetLocalizedValue(PlayerState::gameLanguage(), key).value_or(std::string());
}

int TurnTime() { return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().turnTime : 30; }

engine::Vec2 WorldOf(const engine::Handle<engine::Node>& n) { return n ? n->WorldPosition() : engine::Vec2{}; }
template <typename T>
engine::Vec2 WorldOf(const engine::Handle<T>& n) {
  return n ? n->WorldPosition() : engine::Vec2{};
}

bool HoldsCards(engine::Node* parent) {
  if (!parent) return false;
  for (auto& c : parent->Children())
    if (c->GetComponent<Card>()) return true;
  return false;
}

void ShowFaces(const std::vector<Card*>& cards) {
  for (Card* c : cards) c->ChangeSprite(false);
}

TurnManager* Turns() { return TurnManager::instance; }
GameplayUIManager* Ui() { return GameplayUIManager::instance; }
}  // namespace

GameManager::~GameManager() {
  if (instance == this) instance = nullptr;
}

void GameManager::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
}

int GameManager::TableCardsCount() const {
  auto* t = table.Get();
  return t ? static_cast<int>(t->ChildCount()) : 0;
}

Card* GameManager::CardOnTable() const {
  auto* t = table.Get();
  if (!t || t->ChildCount() == 0) return nullptr;
  return t->Child(0)->GetComponent<Card>();
}

SocketController* GameManager::socketInstance() { return SocketController::instance; }

std::vector<Card*>& GameManager::AiCards() {
  static std::vector<Card*> none;
  if (AIHandler::instance) return AIHandler::instance->aICards;
  none.clear();
  return none;
}

void GameManager::Bind(engine::Node& root) {
  if (!instance) instance = this;
  self_ = GetNode()->GetHandle();
  deckBox = root.KeyHandle("deckBox");
  myCardsParent = root.KeyHandle<engine::HorizontalLayout>("myCardsParent");
  myCardPosition = root.KeyHandle("myCardPosition");
  opponentCardPosition = root.KeyHandle("opponentCardPosition");
  myWinnerTransform = root.KeyHandle("myWinnerTransform");
  opponentWinnerTransform = root.KeyHandle("opponentWinnerTransform");
  table = root.KeyHandle("table");
  opponentCardsParent = root.KeyHandle("opponentCardsParent");
  dominantImage = root.KeyHandle<engine::Image>("dominantImage");
  dominantHolder = root.KeyHandle("dominantHolder");
  deckImage = root.KeyHandle<engine::Image>("deckImage");
  bidPopUpNode = root.KeyHandle("bidPopUp");
  if (auto* popup = bidPopUpNode.Get()) {
    bidPopUp = popup->GetComponent<MessagePopUP>();
    if (!bidPopUp) {
      bidPopUp = popup->AddComponent<MessagePopUP>();
      bidPopUp->Bind(*popup);
    }
  }
  dominantIcon.clear();
  if (HelperUtil::HasGameLibrary()) {
    auto& lib = HelperUtil::GameLibrary();
    for (const char* id : {"trump_diamond", "trump_club", "trump_spades", "trump_hearts"})
      dominantIcon.push_back(lib.GetSprite(id));
  }
}

void GameManager::Start() {
  HelperUtil::HideLoading();
  HelperUtil::HideSecondaryMessage();
  if (auto* audio = AudioManager::instance) audio->StopBackgroundAudioSource(true);

  const std::string deckKey = Shop::CurrentDeck();
  if (auto* image = deckImage.Get()) {
    if (deckKey == "default") {
      if (HelperUtil::HasGameLibrary()) image->sprite = HelperUtil::GameLibrary().GetDeck(deckKey);
    } else if (remotePicture && HelperUtil::HasGameLibrary()) {
      remotePicture(HelperUtil::GameLibrary().GetRestAPIURL() + deckKey, deckImage);
    }
  }
  InitCards();
  DistributeCards();
}

void GameManager::InitGame() {
  InitCards();
  DistributeCards();
}

engine::TaskHandle GameManager::Later(std::function<void()> step, float seconds, bool keepInMenu) {
  auto self = self_;
  return HelperUtil::CallAfterDelay(
      [self, step = std::move(step)] {
        if (self.Get()) step();
      },
      seconds,
      [self, keepInMenu] {
        return !self.Get() || (!keepInMenu && GameState::CurrentScene() == GameScene::UI_Scene);
      });
}

void GameManager::Reparent(engine::Node* node, engine::Node* parent, int index) {
  if (!node || !parent) return;
  const engine::Vec2 world = node->WorldPosition();
  node->SetParent(parent, index);
  node->SetWorldPosition(world);
}

void GameManager::Remove(std::vector<Card*>& list, Card* card) {
  list.erase(std::remove(list.begin(), list.end(), card), list.end());
}

void GameManager::PlayDistributeSound() {
  if (auto* audio = AudioManager::instance) audio->SetCardDistributionSource(AudioClipName::DistributeCard, false);
}

void GameManager::StopDistributeSound() {
  if (auto* audio = AudioManager::instance) audio->StopCardDistributionSource(true);
}

void GameManager::UpdateOpponentHand() {
  if (auto* ui = Ui()) ui->SetOpponentCardsImage(static_cast<int>(AiCards().size()));
}

void GameManager::SetHandLayout(bool on) {
  if (auto* hand = myCardsParent.Get()) hand->enabled = on;
}

void GameManager::StartPracticeTurn(TurnHandler side) {
  auto* tm = Turns();
  if (!tm) return;
  awaitingSide_ = side;
  std::function<void()> onSkip;
  // Only the player's clock has a timeout move: the opponent moves at its thinking time,
  // and an automatic card for the player must never land in the opponent's turn.
  if (side == TurnHandler::myTurn)
    onSkip = [] {
      if (AIHandler::instance) AIHandler::instance->PlayPlayerCard();
    };
  tm->StartTurn(static_cast<float>(TurnTime()), side, std::move(onSkip), true);
}

// ---- Deck and deal ----------------------------------------------------------------------

void GameManager::InitCards() {
  if (!HelperUtil::HasGameLibrary()) return;
  auto& lib = HelperUtil::GameLibrary();
  const auto& catalogue = lib.GetCardData();
  const int count = std::min<int>(lib.totalCardsInDeck, static_cast<int>(catalogue.size()));
  auto* box = deckBox.Get();
  deck.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int index = 0; index < count; ++index) {
    auto* card = HelperUtil::Instantiate<Card>(ResourcesPath::Gameplay::Card, box, WorldOf(deckBox));
    if (!card) continue;
    const auto& data = catalogue[static_cast<std::size_t>(index)];
    card->SetCard(data.cardId, CardEssentials::GetCardSuite(data.cardId), data.cardPoints, data.cardvalue);
    card->GetNode()->SetActive(false);
    card->GetNode()->localScale = {1, 1};
    deck.push_back(card);
  }
  if (auto* ui = Ui()) ui->SetDeckCount(static_cast<int>(deck.size()));
}

void GameManager::DistributeCards() {
  cardDistributed = false;
  if (GameInfo::gameMode != GameMode::practice) return;  // the online deal follows the server's record
  auto* hand = myCardsParent.Get();
  if (!hand) return;
  for (auto& child : std::vector<std::shared_ptr<engine::Node>>(hand->Children()))
    if (child->GetComponent<Card>()) child->Destroy();
  SetHandLayout(false);

  auto& lib = HelperUtil::GameLibrary();
  const float step = screenAspect < 0.5f ? 0.65f : 0.75f;
  const engine::Vec2 handPos = hand->WorldPosition();
  const engine::Vec2 opponentPos = WorldOf(opponentCardsParent);
  const int total = lib.totalCardsInDeck;

  engine::Sequence seq;
  seq.SetOwner(GetNode());
  float targetX = handPos.x;
  int k = 0;
  for (int j = 0; j < 2 * lib.cardsPerPlayer && !deck.empty(); ++j) {
    const auto index = static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(deck.size())));
    Card* card = deck[index];
    deck.erase(deck.begin() + static_cast<std::ptrdiff_t>(index));
    card->GetNode()->SetActive(true);
    auto countDeck = [this, total] {
      if (auto* ui = Ui())
        ui->SetDeckCount(total - static_cast<int>(AiCards().size()) - static_cast<int>(playerCards.size()));
    };
    if (j % 2 == 0) {
      int order = -1;
      if (k > 0 && k % 2 == 1) targetX += step * static_cast<float>(k);
      if (k > 0 && k % 2 == 0) {
        targetX -= step * static_cast<float>(k);
        order = 0;
      }
      Reparent(card->GetNode(), hand, order);
      seq.Move(card->GetNode(), {targetX, handPos.y}, 0.3).Then([this, card, countDeck] {
        PlayDistributeSound();
        playerCards.push_back(card);
        countDeck();
      });
      ++k;
    } else {
      Reparent(card->GetNode(), opponentCardsParent.Get());
      seq.Move(card->GetNode(), opponentPos, 0.3).Then([this, card, countDeck] {
        PlayDistributeSound();
        card->GetNode()->SetActive(false);
        AiCards().push_back(card);
        UpdateOpponentHand();
        countDeck();
      });
    }
  }
  seq.OnComplete([this] {
    ShowFaces(AiCards());
    ShowFaces(playerCards);
    Later([this] { ShowBidPopUp(static_cast<float>(TurnTime()), ""); }, 1.0f);
    cardDistributed = true;
    StopDistributeSound();
  });
  engine::Engine::Get().Tweens().Play(std::move(seq));
}

// ---- Bid --------------------------------------------------------------------------------

void GameManager::HideBidPopUp() {
  if (auto* popup = bidPopUpNode.Get()) popup->SetActive(false);
}

void GameManager::ShowBidPopUp(float /*time*/, const std::string& /*turnUser*/) {
  HideBidPopUp();
  if (isGameEnd) return;
  if (GameInfo::gameMode != GameMode::practice) return;  // the online question runs on the server's clock
  auto* popupNode = bidPopUpNode.Get();
  if (!popupNode || !bidPopUp) return;
  if (auto* t = bidPopUp->messageTextmesh.Get()) t->text = L(GameMessagesKey::Bid);
  if (auto* t = bidPopUp->messageText.Get()) t->text = L(GameMessagesKey::Bid);
  if (auto* t = bidPopUp->primaryButtonText.Get()) t->text = L("yes");
  if (auto* t = bidPopUp->secondaryButtonText.Get()) t->text = L("no");
  auto click = [] {
    if (auto* audio = AudioManager::instance) audio->SetEffectsAudioSource(AudioClipName::ButtonClick, false);
  };
  if (auto* yes = bidPopUp->primaryButton.Get()) {
    yes->onClick.RemoveAll();
    yes->onClick.Add([this, click] {
      click();
      HideBidPopUp();
      isBid = true;
      StartPracticeTurn(TurnHandler::myTurn);
      cardDistributed = true;
    });
  }
  if (auto* no = bidPopUp->secondaryButton.Get()) {
    no->onClick.RemoveAll();
    no->onClick.Add([this, click] {
      click();
      HideBidPopUp();
      GetDominantIcon(static_cast<CardSuite>(engine::Rng().Range(1, 5)));
      StartPracticeTurn(TurnHandler::myTurn);
      cardDistributed = true;
    });
  }
  popupNode->SetActive(true);
}

Card* GameManager::GetBidCard(const std::string& cardId) {
  if (deck.empty()) return nullptr;
  if (GameInfo::gameMode == GameMode::practice)
    return deck[static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(deck.size())))];
  for (Card* c : deck)
    if (c->cardid == cardId) return c;
  return nullptr;
}

void GameManager::BidWinner(const std::string& winner, const std::string& cardId) {
  if (GameInfo::gameMode != GameMode::practice) return;  // the online result names its winner
  (void)winner;
  SetHandLayout(false);
  cardDistributed = false;
  Card* bid = GetBidCard(cardId);
  if (!bid) {
    DebugMessage::Log("Bid card not found:::");
    return;
  }
  bid->ChangeSprite(false);
  bid->GetNode()->SetActive(true);
  GetDominantIcon(bid->cardSuite);

  Later(
      [this, bid] {
        const float delta = screenAspect < 0.5f ? 1.63f : 1.9f;
        auto* hand = myCardsParent.Get();
        auto* box = deckBox.Get();
        auto* opponentHand = opponentCardsParent.Get();
        if (!hand || !box || !opponentHand) return;
        const engine::Vec2 handPos = hand->WorldPosition();
        const engine::Vec2 p{handPos.x + delta, handPos.y};
        Card* m = myPlayedCard;
        Card* o = opponentPlayedCard;

        engine::Sequence seq;
        seq.SetOwner(GetNode());
        bool first = true;
        // The three cards return to their resting size while the first move runs.
        auto move = [&](Card* card, engine::Vec2 target, std::function<void()> arrive) {
          if (!card) return;
          seq.Move(card->GetNode(), target, 0.5);
          if (first) {
            for (Card* c : {m, o, bid})
              if (c) seq.JoinScale(c->GetNode(), {1, 1}, 0.5);
            first = false;
          }
          seq.Then(std::move(arrive));
        };
        isBid = false;

        auto toDeck = [this, box](Card* card) {
          return [this, box, card] {
            PlayDistributeSound();
            card->enabled = true;
            Reparent(card->GetNode(), box);
            Remove(playerCards, card);
            Remove(AiCards(), card);
            deck.push_back(card);
            card->ChangeSprite(true);
            // A deck card lies hidden like the rest of the deck.
            card->GetNode()->SetActive(false);
          };
        };
        auto toHand = [this, hand](Card* card, bool fromDeck) {
          return [this, hand, card, fromDeck] {
            PlayDistributeSound();
            card->enabled = true;
            Reparent(card->GetNode(), hand);
            if (fromDeck) Remove(deck, card);
            playerCards.push_back(card);
          };
        };
        auto toOpponent = [this, opponentHand](Card* card, bool fromDeck) {
          return [this, opponentHand, card, fromDeck] {
            PlayDistributeSound();
            card->enabled = true;
            card->GetNode()->SetActive(false);
            Reparent(card->GetNode(), opponentHand);
            if (fromDeck) Remove(deck, card);
            AiCards().push_back(card);
            UpdateOpponentHand();
          };
        };

        // Who leads is known at once except when nobody takes the bid card: then it is
        // drawn when the exchange ends.
        TurnHandler leader = TurnHandler::none;
        if (m && m->cardSuite == bid->cardSuite) {
          if (auto* ui = Ui()) ui->SetText(GameplayScreen::Name, "bidWinner", L(GameMessagesKey::BidWon));
          move(m, WorldOf(deckBox), toDeck(m));
          move(bid, p, toHand(bid, true));
          move(o, WorldOf(opponentCardsParent), toOpponent(o, false));
          leader = TurnHandler::myTurn;
        } else if (o && o->cardSuite == bid->cardSuite) {
          if (auto* ui = Ui()) ui->SetText(GameplayScreen::Name, "bidWinner", L(GameMessagesKey::BidLose));
          move(o, WorldOf(deckBox), toDeck(o));
          move(bid, WorldOf(opponentCardsParent), toOpponent(bid, true));
          move(m, p, toHand(m, false));
          leader = TurnHandler::opponentTurn;
        } else {
          if (auto* ui = Ui()) ui->SetText(GameplayScreen::Name, "bidWinner", L(GameMessagesKey::BidLose));
          auto back = toHand(m, false);
          move(m, p, [this, back, bid] {
            back();
            Remove(deck, bid);
            bid->GetNode()->SetActive(false);
            bid->ChangeSprite(true);
            deck.push_back(bid);
          });
          move(o, WorldOf(opponentCardsParent), toOpponent(o, false));
        }
        seq.OnComplete([this, leader] {
          TurnHandler next = leader;
          if (next == TurnHandler::none)
            next = engine::Rng().Range(0, 2) == 1 ? TurnHandler::myTurn : TurnHandler::opponentTurn;
          if (auto* ui = Ui()) ui->SetText(GameplayScreen::Name, "bidWinner", "");
          SetHandLayout(true);
          if (auto* tm = Turns()) tm->StopTurn();
          StartPracticeTurn(next);
          cardDistributed = true;
          StopDistributeSound();
        });
        engine::Engine::Get().Tweens().Play(std::move(seq));
      },
      2.0f);
}

void GameManager::GetDominantIcon(CardSuite cardSuite) {
  const int index = static_cast<int>(cardSuite) - 1;
  if (index < 0 || index > 3) {
    DebugMessage::LogError("Dominant suit out of range:::");
    return;
  }
  dominantSuite = cardSuite;
  if (auto* image = dominantImage.Get()) {
    if (static_cast<std::size_t>(index) < dominantIcon.size()) image->sprite = dominantIcon[static_cast<std::size_t>(index)];
    image->SetActive(true);
  }
  if (auto* holder = dominantHolder.Get()) {
    holder->SetActive(true);
    engine::Engine::Get().Tweens().Play(engine::Sequence().Scale(holder, {1, 1}, 0.5));
  }
}

void GameManager::HideDominantIcon() {
  dominantSuite = CardSuite::none;
  if (auto* image = dominantImage.Get()) image->SetActive(false);
}

void GameManager::CheckStuck(std::function<void(bool)> stuckStatus) {
  auto self = self_;
  auto check = [](engine::Handle<engine::Node> owner, std::function<void(bool)> report) -> engine::Task {
    co_await engine::WaitSeconds(10);
    auto* gm = GameManager::instance;
    if (!owner.Get() || !gm || GameState::CurrentScene() != GameScene::GamePlay) co_return;
    const bool handsEmpty = !HoldsCards(gm->myCardsParent.Get()) && !HoldsCards(gm->opponentCardsParent.Get());
    const bool noTurn = TurnManager::instance && TurnManager::instance->currentTurn == TurnHandler::none;
    if ((handsEmpty || noTurn) && report) report(true);
  };
  engine::Engine::Get().Tasks().Start(GetNode(), check(self, std::move(stuckStatus)));
}

// ---- Tricks -----------------------------------------------------------------------------

void GameManager::PlayCard(Card* cardToPlay, TurnHandler cardPlayedBy, bool canPlaySound) {
  (void)canPlaySound;
  if (!cardToPlay) return;
  if (GameInfo::gameMode != GameMode::practice) return;  // online cards move on the server's echo
  // Every source of a move (tap, timeout move, opponent) comes through here: only the
  // side whose turn it is may play, once, and only a card of its own hand.
  if (cardPlayedBy != awaitingSide_ || cardPlayedBy == TurnHandler::none) return;
  auto& hand = cardPlayedBy == TurnHandler::myTurn ? playerCards : AiCards();
  if (std::find(hand.begin(), hand.end(), cardToPlay) == hand.end()) return;
  awaitingSide_ = TurnHandler::none;

  auto* tm = Turns();
  if (tm) {
    tm->IsMyTurn = false;
    tm->StopTurn();
  }
  cardToPlay->enabled = false;
  cardToPlay->ResetPresentation();
  engine::Node* node = cardToPlay->GetNode();
  node->SetActive(true);
  engine::Sequence seq;
  seq.SetOwner(GetNode());

  if (cardPlayedBy == TurnHandler::myTurn) {
    myPlayedCard = cardToPlay;
    // The row would pull the card back while it flies; it closes the gap on arrival.
    SetHandLayout(false);
    seq.Move(node, WorldOf(myCardPosition), 0.25).JoinScale(node, {1.25f, 1.25f}, 0.25).Then([this, cardToPlay] {
      PlayDistributeSound();
      Reparent(cardToPlay->GetNode(), table.Get());
      Remove(playerCards, cardToPlay);
      SetHandLayout(true);
    });
    engine::Engine::Get().Tweens().Play(std::move(seq));
    Later(
        [this] {
          if (isBid || !GetWinner()) {
            if (auto* t = Turns()) t->StopTurn();
            StartPracticeTurn(TurnHandler::opponentTurn);
          }
        },
        1.0f);
  } else {
    opponentPlayedCard = cardToPlay;
    seq.Move(node, WorldOf(opponentCardPosition), 0.25).JoinScale(node, {1.25f, 1.25f}, 0.25).Then([this, cardToPlay] {
      PlayDistributeSound();
      Reparent(cardToPlay->GetNode(), table.Get());
      Remove(AiCards(), cardToPlay);
      UpdateOpponentHand();
    });
    engine::Engine::Get().Tweens().Play(std::move(seq));
    Later(
        [this] {
          if (isBid) {
            BidWinner("", "");
          } else if (!GetWinner()) {
            if (auto* t = Turns()) t->StopTurn();
            StartPracticeTurn(TurnHandler::myTurn);
          }
        },
        1.5f);
  }
}

bool GameManager::GetWinner() {
  if (TableCardsCount() < 2) return false;
  if (auto* tm = Turns()) tm->StopTurn();
  Card* m = myPlayedCard;
  Card* o = opponentPlayedCard;
  if (!m || !o) return false;
  const TurnHandler leader = CardOnTable() == m ? TurnHandler::myTurn : TurnHandler::opponentTurn;
  const TurnHandler winner = gameplay::DecideTrick({m->cardSuite, m->cardPoints, m->cardValue},
                                                   {o->cardSuite, o->cardPoints, o->cardValue}, dominantSuite, leader);
  trickHistory.push_back({m->cardid, o->cardid, dominantSuite, leader, winner, m->cardPoints + o->cardPoints});
  CollectTrick(winner);
  return true;
}

void GameManager::CollectTrick(TurnHandler winner) {
  Card* m = myPlayedCard;
  Card* o = opponentPlayedCard;
  engine::Node* pile = (winner == TurnHandler::myTurn ? myWinnerTransform : opponentWinnerTransform).Get();
  const engine::Vec2 target = pile ? pile->WorldPosition() : engine::Vec2{};
  auto arrive = [this, pile](Card* card) {
    return [this, pile, card] {
      PlayDistributeSound();
      card->GetNode()->SetActive(false);
      Reparent(card->GetNode(), pile);
    };
  };
  engine::Sequence seq;
  seq.SetOwner(GetNode());
  seq.Move(m->GetNode(), target, 0.5).JoinMove(o->GetNode(), target, 0.5).Then(arrive(m)).Then(arrive(o));
  seq.OnComplete([this, winner] {
    StopDistributeSound();
    if (!playerCards.empty() || !AiCards().empty()) {
      DistributeSingleCard(winner);
    } else {
      if (auto* tm = Turns()) tm->StopTurn();
      if (auto* ui = Ui()) ui->SetResultPopUp("", false);
    }
  });
  if (auto* ui = Ui()) ui->AddPoints(winner, m->cardPoints, o->cardPoints);
  engine::Engine::Get().Tweens().Play(std::move(seq));
}

void GameManager::DistributeSingleCard(TurnHandler playerTurn) {
  cardDistributed = false;
  if (deck.empty()) {
    if (auto* ui = Ui()) ui->SetDeckCount(0);
    Later(
        [this, playerTurn] {
          cardDistributed = true;
          if (auto* tm = Turns()) tm->StopTurn();
          StartPracticeTurn(playerTurn);
        },
        0.5f, /*keepInMenu=*/true);
    return;
  }
  SetHandLayout(false);
  auto* hand = myCardsParent.Get();
  if (!hand) return;
  const float delta = screenAspect < 0.5f ? 1.63f : 1.9f;
  const engine::Vec2 handPos = hand->WorldPosition();
  engine::Sequence seq;
  seq.SetOwner(GetNode());
  auto draw = [this] {
    const auto index = static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(deck.size())));
    Card* card = deck[index];
    deck.erase(deck.begin() + static_cast<std::ptrdiff_t>(index));
    card->GetNode()->SetActive(true);
    return card;
  };
  Card* mine = draw();
  Reparent(mine->GetNode(), hand);
  seq.Move(mine->GetNode(), {handPos.x + delta, handPos.y}, 0.3).Then([this, mine] {
    PlayDistributeSound();
    playerCards.push_back(mine);
    if (auto* ui = Ui()) ui->SetDeckCount(static_cast<int>(deck.size()) + 1);
  });
  // With an even deck the opponent always has a card to draw; an odd last card goes to
  // the player alone.
  if (!deck.empty()) {
    Card* theirs = draw();
    Reparent(theirs->GetNode(), opponentCardsParent.Get());
    seq.Move(theirs->GetNode(), WorldOf(opponentCardsParent), 0.3).Then([this, theirs] {
      PlayDistributeSound();
      theirs->GetNode()->SetActive(false);
      AiCards().push_back(theirs);
      UpdateOpponentHand();
      if (auto* ui = Ui()) ui->SetDeckCount(static_cast<int>(deck.size()));
    });
  }
  seq.OnComplete([this, playerTurn] {
    ShowFaces(AiCards());
    ShowFaces(playerCards);
    if (auto* ui = Ui()) ui->SetDeckCount(static_cast<int>(deck.size()));
    SetHandLayout(true);
    if (auto* tm = Turns()) tm->StopTurn();
    StartPracticeTurn(playerTurn);
    cardDistributed = true;
    StopDistributeSound();
  });
  engine::Engine::Get().Tweens().Play(std::move(seq));
}

int GameManager::CompleteAllTweens(bool withCallbacks) {
  return engine::Engine::Get().Tweens().CompleteAll(withCallbacks);
}

// ---- Online -----------------------------------------------------------------------------

void GameManager::SendCard(Card* card) {
  auto* tm = Turns();
  if (!card || !tm || !tm->IsMyTurn) return;
  if (isBidRound && opponentPlayedCard && opponentPlayedCard->cardSuite == card->cardSuite) return;
  tm->IsMyTurn = false;
  if (auto* socket = socketInstance()) {
    nlohmann::ordered_json body;
    body["card"] = card->cardid;
    socket->Emit(isBidRound ? SocketSystem::BidCard_SE : SocketSystem::PlayCard_SE, body);
  }
}
