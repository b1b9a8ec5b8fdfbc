#pragma once
// The in-match emoji exchange: the list of the player's own emoji, sending one with its
// 5 s cool-down (a ring that empties on the emoji button), the emoji sent shown beside
// the player's own name and the opponent's beside the opponent, each for 3 s. One per
// match scene.
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"

// One entry of the emoji list.
class RemotePicture;

struct Emoji {
  std::string id;
  engine::Handle<engine::Button> button;
  engine::Handle<engine::Image> image;
  // The send cool-down is running; shared by all entries.
  static inline bool isTimerRunning = false;
  void Set(RemotePicture& pictures, const std::string& emojiId, const std::string& imageUrl);
};

class AppContext;

class ChatHandler : public engine::Component {
 public:
  explicit ChatHandler(AppContext& app) : app(app) {}
  AppContext& app;
  static constexpr float kCoolDownSeconds = 5;
  static constexpr float kShownSeconds = 3;

  ~ChatHandler() override;
  void OnDestroy() override;

  std::vector<Emoji> emojisList;
  engine::Handle<engine::Node> emojisHolder;         // the list's content
  engine::Handle<engine::ScrollView> emojiScroll;    // the list's sideways scroll
  engine::Handle<engine::Node> emojiListObject;      // the list's panel, "emojiHolder"
  engine::Handle<engine::Node> receivedEmojiParent;  // the panel of a received emoji
  engine::Handle<engine::Image> receivedEmoji;
  engine::Handle<engine::Node> sentEmojiParent;  // the echo of the emoji the player sent
  engine::Handle<engine::Image> sentEmoji;
  engine::Handle<engine::Button> emojiButton;
  engine::Handle<engine::Image> maskTimer;
  bool isChatRecieved = false;

  // Finds its widgets under the match root and fills the list.
  void Setup(engine::Node& root);
  void SetEmojis();
  // The emoji button: it opens the list when there is an emoji to send, else it says
  // where emoji come from (the shop, online matches) instead of lying dimmed.
  void OnEmojiButton();
  void SendEmoji(const std::string& id);
  void EmojiSendTimer();
  void OnChatReceived(const std::string& emojiUrl);
  // The server refused a sent emoji: its reason shown briefly in the match, not as a popup.
  bool OnRefusal(const std::string& message);

 private:
  void EnableButtonIfAllowed();
  engine::TaskHandle coolDown_;
  engine::TaskHandle hideReceived_;
  engine::TaskHandle hideSent_;
};
