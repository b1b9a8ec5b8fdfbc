#pragma once
// One card on the match screen: in the deck box, a hand, on the table or in a trick pile.
// The component sits on the root of the "Gameplay/Card" template; its picture is the
// template's "cardSprite" image, which also takes the player's taps.
#include <string>

#include "engine/Node.h"
#include "engine/Widgets.h"
#include "gameplay/SuitAndSide.h"

namespace ResourcesPath::Gameplay {
inline constexpr const char* Card = "Gameplay/Card";
}  // namespace ResourcesPath::Gameplay

struct CardEssentials {
  // The suit named by the first letter of the id, in either case; none for anything else
  // (an empty id included).
  static CardSuite GetCardSuite(const std::string& id);
};

class AppContext;

class Card : public engine::Component {
 public:
  CardSuite cardSuite = CardSuite::none;
  int cardPoints = -1;
  int cardValue = -1;
  std::string cardid;
  engine::Handle<engine::Image> cardSprite;
  // How the hand last presented the card (-1 not yet, 0 resting, 1 raised), so the
  // per-frame presentation only touches a card when its state changes.
  int presentedPlayable = -1;
  // Set while the card sits in the player's hand row (the only place it is raised or
  // dimmed); kept by the match manager as it moves cards.
  bool inHandRow = false;
  // The back is up: a deck picture that arrives after the card was set repaints it.
  bool showsBack = false;
  // The client whose match dealt the card (its deck picture, where a tap goes); none for
  // a card made outside a match.
  AppContext* app = nullptr;

  // Finds the picture under the template root and routes its taps to OnTap.
  void Bind(engine::Node& root);

  // Stores the card's values and shows its back.
  void SetCard(const std::string& id, CardSuite suite, int points, int value);
  // true: the back; false: the face from the catalogue.
  void ChangeSprite(bool setDefault);
  // White at opacity alpha/255 (alpha truncated to 0..255): 175 dims, 255 restores.
  void ColorTiltCard(float alpha);
  // Back to the plain look (not raised, not dimmed) once the card leaves the hand.
  void ResetPresentation();
  // The player's tap: forwarded as a move only while the player may act.
  void OnTap();

  engine::Node* Node() const { return GetNode(); }
  bool Visible() const { return GetNode() && GetNode()->ActiveSelf(); }

  // Points only; `<` is the negation of `>`, so it also holds for equal points.
  friend bool operator>(const Card& a, const Card& b) { return a.cardPoints > b.cardPoints; }
  friend bool operator<(const Card& a, const Card& b) { return !(a > b); }
};

namespace gameplay {
// Attaches Card to template nodes that list {"type": "Card"} among their components.
void RegisterCardComponent();
}  // namespace gameplay
