// The in-match emoji exchange on the match scene and the manual clock: what the button
// does without emoji to send, the list follows the emoji owned, the send cool-down with its
// ring, the sender's echo, the received emoji for 3 s, and which of the two ends last gives
// the button back.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "gameplay/ChatHandler.h"
#include "shell/AppContext.h"
#include "shell/Popups.h"

namespace {
class ChatFixture : public gptest::MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    PlayerState::emojis.clear();
    LoadGame();
    chat = app->match.chat;
    ASSERT_NE(chat, nullptr);
  }
  void TearDown() override {
    PlayerState::emojis.clear();
    MatchFixture::TearDown();
  }
  engine::Button* Button() { return chat->emojiButton.Get(); }
  float Ring() { return chat->maskTimer.Get() ? chat->maskTimer.Get()->fillAmount : -1; }
  bool ReceivedShown() { return chat->receivedEmojiParent.Get() && chat->receivedEmojiParent.Get()->ActiveSelf(); }
  ChatHandler* chat = nullptr;
};
}  // namespace

// The button is never a dead grey square: a tap that cannot open the list says why, in
// the player's words, and only owned emoji online open it.
TEST_F(ChatFixture, TheButtonSaysWhereEmojiComeFromUntilThereIsOneToSend) {
  ToastManager::Create(*app);
  auto toast = [&] {
    auto* t = app->toasts->toast.Get();
    return t && t->ActiveSelf() ? t->FindByKeyAs<engine::Text>("messageText")->text : std::string("(none)");
  };
  auto words = [](const char* key) {
    return HelperUtil::GameLibrary().GetLocalizedValue(GameLanguage::English, key).value_or(key);
  };
  auto* list = chat->emojiListObject.Get();
  ASSERT_NE(Button(), nullptr);
  ASSERT_NE(list, nullptr);
  struct Case {
    GameMode mode;
    bool owns;
    const char* hint;  // nullptr: the list opens
  } cases[] = {{GameMode::practice, false, "emojiOnlineOnly"},
               {GameMode::practice, true, "emojiOnlineOnly"},
               {GameMode::multiplayer, false, "emojiFromShop"},
               {GameMode::multiplayer, true, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.owns ? "owns one, " : "owns none, ") + (c.hint ? c.hint : "opens"));
    GameInfo::gameMode = c.mode;
    PlayerState::emojis.clear();
    if (c.owns) PlayerState::emojis = {{"e1", "uploads/shop/emojis/smile.png"}};
    chat->SetEmojis();
    list->SetActive(false);
    if (auto* t = app->toasts->toast.Get()) t->SetActive(false);
    EXPECT_TRUE(Button()->interactable) << "drawn at full colour, answering a tap";
    Button()->Tap();
    EXPECT_EQ(list->ActiveSelf(), c.hint == nullptr);
    EXPECT_EQ(toast(), c.hint ? words(c.hint) : "(none)");
  }
  // Nothing goes out without an emoji owned, and practice sends nothing at all.
  GameInfo::gameMode = GameMode::practice;
  chat->SendEmoji("e1");
  EXPECT_FALSE(Emoji::isTimerRunning);
  GameInfo::gameMode = GameMode::multiplayer;
  PlayerState::emojis.clear();
  chat->SendEmoji("e1");
  EXPECT_FALSE(Emoji::isTimerRunning);
}

// The sender sees its emoji by its own name for as long as the other side sees it, and a
// refused one is taken back.
TEST_F(ChatFixture, TheSenderSeesItsEmojiUnlessTheServerRefusedIt) {
  GameInfo::gameMode = GameMode::multiplayer;
  PlayerState::emojis = {{"e1", "uploads/shop/emojis/smile.png"}};
  chat->SetEmojis();
  auto sent = [&] { return chat->sentEmojiParent.Get() && chat->sentEmojiParent.Get()->ActiveSelf(); };
  ASSERT_NE(chat->sentEmojiParent.Get(), nullptr);
  EXPECT_FALSE(sent());
  chat->SendEmoji("e1");
  EXPECT_TRUE(sent());
  EXPECT_FALSE(ReceivedShown()) << "the echo is the player's own, not the opponent's panel";
  Run(2.8);
  EXPECT_TRUE(sent());
  Run(0.4);
  EXPECT_FALSE(sent());

  Run(3);  // the cool-down is over
  chat->SendEmoji("e1");
  ASSERT_TRUE(sent());
  Run(0.5);
  EXPECT_TRUE(chat->OnRefusal("Too fast"));
  EXPECT_FALSE(sent());
}

TEST_F(ChatFixture, ListGrowsToTheEmojiOwnedAndTheButtonComesBackWhenBothWaitsEnd) {
  GameInfo::gameMode = GameMode::multiplayer;
  PlayerState::emojis = {{"e1", "uploads/shop/emojis/smile.png"}, {"e2", "uploads/shop/emojis/wink.png"},
                         {"e3", "uploads/shop/emojis/cry.png"}};
  ASSERT_NE(chat->emojiScroll.Get(), nullptr);
  ASSERT_TRUE(chat->emojiScroll->horizontal);
  chat->emojiScroll->SetNormalizedPosition({0.7f, 1});
  chat->SetEmojis();
  ASSERT_EQ(chat->emojisList.size(), 3u);
  EXPECT_EQ(chat->emojiScroll->normalizedPosition.x, 0) << "the list opens at its first emoji";
  for (auto& e : chat->emojisList) ASSERT_TRUE(e.button.Get() && e.button.Get()->ActiveSelf());
  EXPECT_EQ(chat->emojisList[1].id, "e2");
  Button()->interactable = true;

  chat->emojisList[0].button.Get()->Tap();
  EXPECT_TRUE(Emoji::isTimerRunning);
  EXPECT_FALSE(Button()->interactable);
  Step(0.05);
  Run(2.5);
  EXPECT_GT(Ring(), 0.3f);
  EXPECT_LT(Ring(), 0.7f);
  // A second send during the cool-down is not taken.
  chat->SendEmoji("e2");
  // An emoji received at 4 s keeps the button off until it has been shown for 3 s.
  Run(1.5);
  chat->OnChatReceived("uploads/shop/emojis/wink.png");
  EXPECT_TRUE(ReceivedShown());
  Run(1.5);
  EXPECT_FALSE(Emoji::isTimerRunning);
  EXPECT_EQ(Ring(), 0.f);
  EXPECT_FALSE(Button()->interactable) << "the received emoji is still shown";
  Run(1.75);
  EXPECT_FALSE(ReceivedShown());
  EXPECT_TRUE(Button()->interactable);
}

TEST_F(ChatFixture, ReceivedEmojiShowsThreeSecondsFromTheFirstAndClosesTheList) {
  GameInfo::gameMode = GameMode::multiplayer;
  PlayerState::emojis = {{"e1", "uploads/shop/emojis/smile.png"}};
  chat->SetEmojis();
  if (auto* list = chat->emojiListObject.Get()) list->SetActive(true);
  chat->OnChatReceived("uploads/shop/emojis/smile.png");
  EXPECT_TRUE(ReceivedShown());
  EXPECT_FALSE(chat->emojiListObject.Get()->ActiveSelf());
  Run(2);
  chat->OnChatReceived("uploads/shop/emojis/laugh.png");
  Run(1.25);
  EXPECT_FALSE(ReceivedShown()) << "closes 3 s after the first";
  EXPECT_TRUE(Button()->interactable);
}

TEST_F(ChatFixture, ARefusalOfASentEmojiIsToldInTheMatchNotAsAPopup) {
  GameInfo::gameMode = GameMode::multiplayer;
  PlayerState::emojis = {{"e1", "uploads/shop/emojis/smile.png"}};
  chat->SetEmojis();
  chat->SendEmoji("e1");
  Run(1);
  EXPECT_TRUE(chat->OnRefusal("Too fast"));
  EXPECT_FALSE(HelperUtil::instance && Popups::MessagePopup() && Popups::MessagePopup()->ActiveSelf());
  EXPECT_FALSE(HelperUtil::instance && Popups::SecondaryMessagePopup() && Popups::SecondaryMessagePopup()->ActiveSelf());
}
