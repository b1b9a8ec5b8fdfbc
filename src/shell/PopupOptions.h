#pragma once
// What a caller says about a popup besides its text: a record with named fields, so a
// call reads `ShowSecondaryMessage(text, {.buttons = PopupButtons::primaryOnly,
// .text = PopupText::asGiven})` instead of a row of booleans.
#include <functional>
#include <optional>
#include <string>

// Labels and actions of a message popup's two buttons.
struct MessageActionData {
  MessageActionData() = default;
  MessageActionData(std::string primaryName, std::string secondaryName, std::function<void()> primary,
                    std::function<void()> secondary)
      : primaryButtonName(std::move(primaryName)),
        secondaryButtonName(std::move(secondaryName)),
        primaryAction(std::move(primary)),
        secondaryAction(std::move(secondary)) {}
  // Localization keys (the literal labels when localization is off); empty keeps the
  // label the button shows.
  std::string primaryButtonName;
  std::string secondaryButtonName;
  // Run after the click has closed the popup.
  std::function<void()> primaryAction;
  std::function<void()> secondaryAction;
};

// The buttons a message popup shows. A popup without buttons is a notice the player
// cannot dismiss: the code that showed it hides it.
enum class PopupButtons { both, primaryOnly, none };
// A popup's text is a localization key, or a text shown as given (one the server composed).
enum class PopupText { key, asGiven };

struct PopupOptions {
  // None: the buttons say "continue" and "cancel" and only close the popup.
  std::optional<MessageActionData> actions;
  PopupButtons buttons = PopupButtons::both;
  // The two buttons change places (the game request, the guest question).
  bool reversed = false;
  PopupText text = PopupText::key;

  // The most common two: a one-button notice of a key, and of a text the server composed.
  static PopupOptions Notice() { return {.buttons = PopupButtons::primaryOnly}; }
  static PopupOptions ServerNotice() { return {.buttons = PopupButtons::primaryOnly, .text = PopupText::asGiven}; }
};

struct LoadingOptions {
  // The opaque background and the busy animation; without them the overlay is clear and
  // only holds the taps.
  bool background = true;
  std::string textKey = "loading";
  // Hidden by itself after so many seconds of game time; none: until HideLoading.
  std::optional<float> hideAfter;
};

// The rejoin question with its countdown: "yes" runs onYes, "no" runs onNo; letting the
// countdown run out runs neither.
struct RejoinOptions {
  float seconds = 0;
  std::function<void()> onYes;
  std::function<void()> onNo;
};
