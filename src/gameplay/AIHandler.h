#pragma once
// The computer opponent of practice matches: its hand, and the choice of card when it
// leads, when it answers (a trick or the bid), and the automatic card played for the
// player whose clock ran out. It only chooses, from the match's card faces; every choice
// ends in one PlayCard.
#include <cstdint>
#include <vector>

#include "configuration/Enums.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "gameplay/Card.h"
#include "gameplay/Expert.h"
#include "gameplay/Match.h"
#include "gameplay/Rules.h"
#include "gameplay/SuitAndSide.h"

class AppContext;

class AIHandler : public engine::Component {
 public:
  explicit AIHandler(AppContext& app) : app(app) {}
  AppContext& app;
  using Faces = std::vector<gameplay::CardFace>;
  ~AIHandler() override;
  void OnDestroy() override;

  AIDifficultyLevel aIDifficulty = AIDifficultyLevel::hard;
  // The opponent's hand as the match shows it (the match model holds the cards).
  std::vector<Card*> aICards;

  void PlayAICard();
  void PlayAgainstPlayerCard(Card* cardPlayedByPlayer);
  void PlayPlayerCard();

  // The choices themselves, on card faces: each returns a card of the first hand given
  // (null only for an empty hand).
  static const gameplay::CardFace* ChooseLead(AIDifficultyLevel level, const Faces& aiHand, const Faces& playerHand,
                                              CardSuite dominant, engine::Random& rng = engine::Rng());
  static const gameplay::CardFace* ChooseAnswer(const Faces& aiHand, const gameplay::CardFace& played,
                                                CardSuite dominant, bool inBid);
  static const gameplay::CardFace* ChoosePlayerMove(const Faces& playerHand, const Faces& aiHand,
                                                    engine::Random& rng = engine::Rng());
  // The expert's card for `side`, chosen from that side's view of the match alone (`deck`:
  // the match's cards as the deck was built); a card of that side's hand, null for none.
  static const gameplay::CardFace* ChooseExpert(const gameplay::Match& match, TurnHandler side, const Faces& deck,
                                                std::uint64_t seed, const gameplay::ExpertBudget& budget = {});

 private:
  // The expert's move for the opponent in the scene's match, or null at another level.
  const gameplay::CardFace* ExpertMove() const;
};
