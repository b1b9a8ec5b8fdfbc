#pragma once
// The computer opponent of practice matches: its hand, and the choice of card when it
// leads, when it answers (a trick or the bid), and the automatic card played for the
// player whose clock ran out. It only chooses; every choice ends in one PlayCard.
#include <vector>

#include "engine/Node.h"
#include "gameplay/Card.h"
#include "shell/Enums.h"

class AIHandler : public engine::Component {
 public:
  static inline AIHandler* instance = nullptr;
  ~AIHandler() override;
  void OnDestroy() override;

  AIDifficultyLevel aIDifficulty = AIDifficultyLevel::hard;
  std::vector<Card*> aICards;

  void PlayAICard();
  void PlayAgainstPlayerCard(Card* cardPlayedByPlayer);
  void PlayPlayerCard();

  // The choices themselves, free of the scene (null only for an empty hand).
  static Card* ChooseLead(AIDifficultyLevel level, const std::vector<Card*>& aiHand,
                          const std::vector<Card*>& playerHand, CardSuite dominant);
  static Card* ChooseAnswer(const std::vector<Card*>& aiHand, const Card& played, CardSuite dominant, bool inBid);
  static Card* ChoosePlayerMove(const std::vector<Card*>& playerHand, const std::vector<Card*>& aiHand);
};
