#pragma once
// The hint of a practice match: on the player's turn the "hint" button asks the expert
// which card it would play in the player's place, from what the player knows, and lifts
// that card above the others with a few words of why. Three hints a match; asking again
// in the same turn shows the same card and costs nothing.
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "gameplay/Expert.h"

class AppContext;

class ExpertHint : public engine::Component {
 public:
  explicit ExpertHint(AppContext& app) : app(app) {}
  AppContext& app;
  static constexpr int kHintsPerMatch = 3;
  ~ExpertHint() override;
  void OnDestroy() override;

  // Finds the button ("hint") and the reason ("hintText" on "hintBanner") on the match
  // screen.
  void Bind(engine::Node& sceneRoot);
  // Per frame: the button is there only in practice and usable on the player's turn; a
  // hint goes once its turn is over.
  void Update();
  // What the button does; false when no hint may be given now.
  bool Ask();

  int HintsLeft() const { return left_; }
  const std::string& HintedCard() const { return card_; }

  // The card as the screen names it: rank and suit sign ("A♥").
  static std::string CardName(const std::string& id);
  // A reason's text in the player's language, the card and points put in.
  static std::string ReasonText(const gameplay::ExpertReason& reason, const std::string& cardId);
  // The localized text of `key` in the player's language with each "{field}" filled in.
  static std::string Localized(const char* key,
                               std::initializer_list<std::pair<const char*, std::string>> fields = {});

 private:
  bool MayAsk() const;
  void Hide();
  void ShowCount();

  engine::Handle<engine::Button> button_;
  engine::Handle<engine::Node> banner_;
  engine::Handle<engine::Text> text_;
  int left_ = kHintsPerMatch;
  std::string card_;
  bool shown_ = false;
};
