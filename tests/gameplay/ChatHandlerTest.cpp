// The in-match emoji exchange on the match scene and the manual clock: the list follows
// the emoji owned, the send cool-down with its ring, the received emoji for 3 s, and which
// of the two ends last gives the button back.
#include <gtest/gtest.h>

#include "Fixture.h"
#include "gameplay/ChatHandler.h"

namespace {
class ChatFixture : public gptest::MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    PlayerState::emojis.clear();
    LoadGame();
    chat = ChatHandler::instance;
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

TEST_F(ChatFixture, PracticeSendsNothingAndNoEmojiNeverEnablesTheButton) {
  ASSERT_NE(Button(), nullptr);
  EXPECT_FALSE(Button()->interactable);
  chat->SendEmoji("e1");
  EXPECT_FALSE(Emoji::isTimerRunning) << "no emoji in practice";
  // Online but owning none: the cool-down ends without giving the button back.
  GameInfo::gameMode = GameMode::multiplayer;
  chat->SendEmoji("e1");
  Run(6);
  EXPECT_FALSE(Button()->interactable);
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

TEST_F(ChatFixture, ARefusalIsTakenOnlyShortlyAfterASend) {
  GameInfo::gameMode = GameMode::multiplayer;
  PlayerState::emojis = {{"e1", "uploads/shop/emojis/smile.png"}};
  chat->SetEmojis();
  EXPECT_FALSE(chat->OnRefusal("Too fast")) << "nothing was sent";
  chat->SendEmoji("e1");
  Run(1);
  EXPECT_TRUE(chat->OnRefusal("Too fast"));
  EXPECT_FALSE(chat->OnRefusal("Another error")) << "one refusal per send";
  EXPECT_FALSE(HelperUtil::instance && Popups::MessagePopup() && Popups::MessagePopup()->ActiveSelf());
}
