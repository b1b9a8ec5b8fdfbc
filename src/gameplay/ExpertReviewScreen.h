#pragma once
// The review of a match (practice or online) on the match screen: while the match runs it keeps the
// player's view at each trick move; once the match is over it searches one play a frame
// (the screen stays live) and the result's "review" button opens the list of the plays
// that cost the player the most points.
#include <vector>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "gameplay/ExpertReview.h"

class ExpertReviewScreen : public engine::Component {
 public:
  static inline ExpertReviewScreen* instance = nullptr;
  // The most plays listed.
  static constexpr std::size_t kListed = 5;
  ~ExpertReviewScreen() override;
  void OnDestroy() override;

  // Finds "review" (on the result), "reviewPanel", "reviewText" and "closeReview".
  void Bind(engine::Node& sceneRoot);
  void Update();

  bool Ready() const { return ready_; }
  const std::vector<gameplay::ReviewedPlay>& Plays() const { return plays_; }
  // The review's lines in the player's language: a title and the costliest plays.
  std::string Text() const;

 private:
  void Open(bool open);

  engine::Handle<engine::Button> button_;
  engine::Handle<engine::Node> panel_;
  engine::Handle<engine::Text> text_;
  gameplay::DecisionRecorder recorder_;
  std::vector<gameplay::ReviewedPlay> plays_;
  bool ready_ = false;
};
