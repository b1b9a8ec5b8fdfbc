#pragma once
// What the match screen shows so that a player never has to ask whose turn it is, what a
// trick was worth or why something happened: the turn ring's colour as time runs low, a
// short cue when the player's turn begins, a hint for a tap outside it, the notice of a
// card played for the player on time-out, the trick's winning card marked, the "+N" that
// rises to the winner's score, the turn named for as long as it lasts (the player's, the
// bid card's, or the opponent deciding), the won-card piles, the score goal, the bid banner, the
// result's two scores and tricks, the hand kept in order, and the on/off states of the
// settings. It only reads the match engine and the turn clock and changes nothing of the
// match itself.
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "gameplay/SuitAndSide.h"

class Card;

namespace gameplay {
struct CardFace;
}

enum class RingPhase { calm, amber, red };

class AppContext;

class TablePresenter : public engine::Component {
 public:
  explicit TablePresenter(AppContext& app) : app(app) {}
  AppContext& app;
  ~TablePresenter() override;
  void OnDestroy() override;

  // The ring turns amber at twice the warning time and red at the warning time and below.
  static RingPhase PhaseOf(float shownSeconds, int warningTime);
  static engine::Color ColourOf(RingPhase phase);
  // The points that win a match: more than half of the deck's points.
  static int PointsToWin();
  // Suits alternate in colour (spades, hearts, clubs, diamonds); within a suit the
  // strongest card first (points, then rank value).
  static bool SortsBefore(const Card& a, const Card& b);

  void Bind(engine::Node& sceneRoot);
  void Update();

  // A tap on the player's card while the player may not play: the card shakes and the
  // cue says to wait.
  void RefusedTap(Card* card);
  // A clock ran out and a card was played for that side: the notice names whose.
  void TimeRanOut(TurnHandler side = TurnHandler::myTurn);
  // A trick was collected: "+points" rises from the table to the winner's score.
  void TrickGain(TurnHandler winner, int points);
  // Fills the result popup's names, both scores and the tricks won.
  void FillResult(int myScore, int opponentScore);

  void ShowCue(const std::string& text, double seconds);
  Card* MarkedWinner() const { return marked_.Get() ? markedCard_ : nullptr; }

 private:
  void UpdateRings();
  void UpdateTurnCue(double now);
  void UpdateDeckAndPiles();
  void UpdateWinnerMark();
  void UpdateHandOrder();
  void UpdateSettingsStates();
  // The cards face up now take the faces of the chosen deck; the rest get them when shown.
  void RefreshFaces();
  int TricksOf(TurnHandler side) const;

  engine::Handle<engine::Node> root_;
  engine::Handle<engine::Node> turnCue_;
  engine::Handle<engine::Text> turnCueText_;
  engine::Handle<engine::Node> bidBanner_;
  engine::Handle<engine::Text> bidText_;
  engine::Handle<engine::Text> trickGain_;
  engine::Handle<engine::Node> deckShadow_;
  engine::Handle<engine::Text> myPileCount_, opponentPileCount_;
  engine::Handle<engine::Text> soundState_, sortState_, fourColourState_;
  engine::Handle<engine::Toggle> sound_, sortHand_, fourColour_;
  engine::Handle<engine::Node> marked_;  // the marked card's node
  Card* markedCard_ = nullptr;
  double cueHideAt_ = -1;
  int myPileShown_ = -1, opponentPileShown_ = -1;
  struct PileView {
    engine::Handle<engine::Node> node;
    std::size_t children = 0;
    int cards = 0;
    engine::Handle<engine::Image> top;
  };
  PileView myPileView_, opponentPileView_;
  engine::Handle<engine::Node> settingsPanel_;
  std::vector<Card*> row_;  // reused every frame
  std::vector<engine::Handle<engine::Node>> handNodes_;  // the hand's children when last looked at
  std::vector<Card*> handCards_;                         // and their cards
  std::string steadyCue_;  // what the cue says for the turn in progress ("" when nothing)
  engine::Sprite shownBack_;  // the deck picture the card backs were last given
};
