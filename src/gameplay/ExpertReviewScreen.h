#pragma once
// The review of a match (practice or online) on the match screen: while the match runs it keeps the
// player's view at each trick move; once the match is over it searches one play a frame
// (the screen stays live) and the result's "review" button opens the list of the plays
// that cost the player the most points, each line opening the replay at its trick. The
// list goes with the match's history row, so History opens the same review later.
#include <array>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "gameplay/ExpertReview.h"

class AppContext;

class ExpertReviewScreen : public engine::Component {
 public:
  explicit ExpertReviewScreen(AppContext& app) : app(app) {}
  AppContext& app;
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
  // One listed play: "Trick 7: you played 3♥; 4♠ kept 9 points more on average."
  static std::string Line(const gameplay::ReviewedPlay& play);
  // The plays listed, costliest first (at most kListed).
  std::vector<gameplay::ReviewedPlay> Listed() const;

 private:
  void Open(bool open);
  // The review goes with the match's history row once both exist.
  void Keep();

  engine::Handle<engine::Button> button_;
  engine::Handle<engine::Node> panel_;
  engine::Handle<engine::Text> text_;
  std::array<engine::Handle<engine::Button>, kListed> lines_;
  gameplay::DecisionRecorder recorder_;
  std::vector<gameplay::ReviewedPlay> plays_;
  bool ready_ = false;
  bool kept_ = false;
};
