// What lives on between answers (the shop's catalogue, the friends' lists) is kept in a
// store that each answer fills afresh, and the screens draw what the store holds: an
// answer that comes after its screen was drawn again, or after another account signed in,
// lands where it belongs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RestMenuFixture.h"

using namespace menus_test;

namespace {

struct Stores : RestMenuFixture {
  static json ShopList(bool owned) {
    return {{"success", true},
            {"message", ""},
            {"data",
             {{"skins", json::array()},
              {"cardDecks", json::array()},
              {"emojis", json::array({{{"_id", "e-1"},
                                       {"name", "Smiles"},
                                       {"cost", "300"},
                                       {"imageUrl", "em/1.png"},
                                       {"isPurchased", owned}}})}}}};
  }
  menus::ShopEntry* Row(const std::string& id) {
    auto& entries = ui->shopEntries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.itemId == id; });
    return it == entries.end() ? nullptr : &*it;
  }
  engine::Button* BuyButton(const std::string& id) {
    auto* row = Row(id);
    return row && row->node.Get() ? row->node.Get()->FindByKeyAs<engine::Button>("buyButton") : nullptr;
  }
  void OpenShop() {
    Tap(ui->GetButton(UIGroupName::Home, "shop"));
    ASSERT_TRUE(FramesUntil([&] { return Shown(UIGroupName::Shop) && Row("e-1"); }));
    Quiet();
  }
  static json Players(std::initializer_list<const char*> names) {
    json rows = json::array();
    for (const char* n : names) rows.push_back({{"_id", std::string("u-") + n}, {"userName", n}, {"wins", 1}});
    return rows;
  }
  std::vector<std::string> Listed(menus::ListKind kind) {
    std::vector<std::string> ids;
    for (const auto& r : ui->listRows[static_cast<int>(kind)]) ids.push_back(r.roomId.empty() ? r.userId : r.roomId);
    return ids;
  }
  // Taps the item's Buy and confirms; its answer is held.
  void BuyHeld(const std::string& id) {
    Hold("shop-purchase");
    Tap(BuyButton(id));
    auto* confirm = PopupButton(Popups::MessagePopup(), "secondaryButton");
    ASSERT_NE(confirm, nullptr);
    confirm->Tap();
    ASSERT_TRUE(FramesUntil([&] { return Sent("shop-purchase") == 1; }));
  }
};

}  // namespace

TEST_F(Stores, APurchaseAnsweredAfterTheShopWasDrawnAgainShowsInTheNewRowsAndTheEmojiIsThePlayers) {
  SignedIn();
  answers["shop-list"] = ShopList(false);
  OpenShop();
  if (HasFatalFailure()) return;
  BuyHeld("e-1");
  if (HasFatalFailure()) return;
  // Back and in again while the purchase is on its way: the rows are drawn anew from a list
  // the backend gave before it had the purchase.
  Tap(ui->GetButton(UIGroupName::Shop, "back"));
  Tap(ui->GetButton(UIGroupName::Home, "shop"));
  ASSERT_TRUE(FramesUntil([&] { return Sent("shop-list") == 2 && app->rest->PendingRequests() == 1; }));
  Frame();
  ASSERT_NE(Row("e-1"), nullptr);
  EXPECT_FALSE(Row("e-1")->isPurchased);
  Release();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(app->rest->shop.Owns("e-1"));
  ASSERT_NE(Row("e-1"), nullptr);
  EXPECT_TRUE(Row("e-1")->isPurchased);
  ASSERT_NE(BuyButton("e-1"), nullptr);
  EXPECT_FALSE(BuyButton("e-1")->interactable);
  // The bought pack is the player's in a match, whichever rows were on screen.
  EXPECT_NE(std::find(PlayerState::emojis.begin(), PlayerState::emojis.end(), EmojiEntry{"e-1", "em/1.png"}),
            PlayerState::emojis.end());
}

TEST_F(Stores, APurchaseAnsweredAfterAnotherAccountSignedInMarksNothingOfItsShop) {
  SignedIn();
  answers["shop-list"] = ShopList(false);
  OpenShop();
  if (HasFatalFailure()) return;
  BuyHeld("e-1");
  if (HasFatalFailure()) return;
  session::EndSession(*app, session::kRestUnauthorized);
  Frame();
  EXPECT_FALSE(app->rest->shop.Known());
  EXPECT_TRUE(Shown(UIGroupName::Welcome));
  // Another account, whose list has the same item, not bought.
  SignedIn();
  PlayerState::Id = "someone-else";
  ui->ActivatePanel(UIGroupName::Home);
  OpenShop();
  if (HasFatalFailure()) return;
  Release();
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(app->rest->shop.Owns("e-1"));
  ASSERT_NE(Row("e-1"), nullptr);
  EXPECT_FALSE(Row("e-1")->isPurchased);
  ASSERT_NE(BuyButton("e-1"), nullptr);
  EXPECT_TRUE(BuyButton("e-1")->interactable);
  EXPECT_TRUE(PlayerState::emojis.empty());
}

// Before, a block took the player off the one list it was tapped on: the friends list and
// the requests drawn a moment before still offered the blocked player, and the
// leaderboard still offered to block them again.
TEST_F(Stores, ABlockConfirmedOnOneListTakesThePlayerOffEveryListAndOntoTheBlockedOne) {
  SignedIn();
  using menus::ListKind;
  answers["leaderBoard"] = Answer(json::array({{{"_id", "u-ann"}, {"userName", "ann"}, {"isFriends", true}},
                                               {{"_id", "u-bo"}, {"userName", "bo"}, {"isFriends", true}}}));
  answers["friend/list"] = Answer(Players({"ann", "bo"}));
  answers["game-request-list"] = Answer(json::array({{{"_id", "room-1"}, {"userId", "u-ann"}, {"userName", "ann"}, {"coins", 100}}}));
  answers["blocked-list"] = Answer(json::array());
  // Every list drawn, as a player who looked at each before blocking.
  Tap(ui->GetButton(UIGroupName::Home, "leaderboard"));
  ASSERT_TRUE(Settle());
  Tap(ui->GetButton(UIGroupName::LeaderboardAndFriends, "friends"));
  ASSERT_TRUE(Settle());
  ui->ActivatePanel(UIGroupName::Settings);
  Tap(ui->GetButton(UIGroupName::Settings, "blockedUsersList"));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Shown(UIGroupName::BlockedUsers));
  ui->SetFriendsListData("", true);
  ASSERT_TRUE(Settle());
  Tap(ui->GetButton(UIGroupName::PlayWithFriends, "gameRequests"));
  ASSERT_TRUE(Settle());
  Tap(ui->GetButton(UIGroupName::PlayWithFriends, "friendList"));
  ASSERT_TRUE(Settle());
  Quiet();
  ASSERT_EQ(Listed(ListKind::challenge), (std::vector<std::string>{"u-ann", "u-bo"}));
  ASSERT_EQ(Listed(ListKind::gameRequests), (std::vector<std::string>{"room-1"}));

  // Blocked from the list of friends to challenge, confirmed by the backend.
  auto* ann = ListRow(ListKind::challenge, "u-ann");
  ASSERT_NE(ann, nullptr);
  Tap(ann->FindByKeyAs<engine::Button>("blockBtn"));
  Tap(PopupButton(Popups::SecondaryMessagePopup(), "primaryButton"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Sent("block-user"), 1u);
  EXPECT_EQ(Listed(ListKind::challenge), (std::vector<std::string>{"u-bo"}));
  EXPECT_EQ(Listed(ListKind::friends), (std::vector<std::string>{"u-bo"}));
  EXPECT_TRUE(Listed(ListKind::gameRequests).empty());
  EXPECT_EQ(Listed(ListKind::blocked), (std::vector<std::string>{"u-ann"}));
  const auto& board = ui->listRows[static_cast<int>(ListKind::leaderboard)];
  ASSERT_EQ(board.size(), 2u);
  EXPECT_TRUE(board[0].isBlock);
  EXPECT_FALSE(board[0].isFriend);
  EXPECT_FALSE(board[1].isBlock);

  // Unblocked from the blocked list: off it, and still no friend (the block ended that).
  ui->ActivatePanel(UIGroupName::BlockedUsers);
  Frame();
  auto* blocked = ListRow(ListKind::blocked, "u-ann");
  ASSERT_NE(blocked, nullptr);
  EXPECT_TRUE(Shows(blocked, "unBlockBtn"));
  Tap(blocked->FindByKeyAs<engine::Button>("unBlockBtn"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Listed(ListKind::blocked).empty());
  EXPECT_EQ(Listed(ListKind::friends), (std::vector<std::string>{"u-bo"}));
  EXPECT_FALSE(board[0].isBlock);

  // A refused block changes no list.
  failingPath = "block-user";
  failure = Failure::Refused400;
  ui->ActivatePanel(UIGroupName::PlayWithFriends);
  Frame();
  auto* bo = ListRow(ListKind::challenge, "u-bo");
  ASSERT_NE(bo, nullptr);
  Tap(bo->FindByKeyAs<engine::Button>("blockBtn"));
  Tap(PopupButton(Popups::SecondaryMessagePopup(), "primaryButton"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Popup(Popups::SecondaryMessagePopup()), "Refused by the server");
  EXPECT_EQ(Listed(ListKind::challenge), (std::vector<std::string>{"u-bo"}));
  EXPECT_TRUE(Listed(ListKind::blocked).empty());
}

// The lists are the signed-in player's: a list asked for before a sign-out fills nothing
// for whoever signs in next, and the lists drawn go with the session.
TEST_F(Stores, AListAskedForInAnEndedSessionFillsNothingAndTheListsGoWithTheSession) {
  SignedIn();
  using menus::ListKind;
  answers["friend/list"] = Answer(Players({"ann"}));
  ui->SetFriendsListData("", true);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(Listed(ListKind::challenge), (std::vector<std::string>{"u-ann"}));
  Hold("friend/list");
  ui->SetFriendsListData("", true);
  ASSERT_TRUE(FramesUntil([&] { return Sent("friend/list") == 2; }));
  session::EndSession(*app, session::kRestUnauthorized);
  Frame();
  EXPECT_TRUE(Listed(ListKind::challenge).empty());
  EXPECT_FALSE(app->rest->friends.Friends().known);
  SignedIn();
  PlayerState::Id = "someone-else";
  Release();
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(app->rest->friends.Friends().known);
  EXPECT_TRUE(Listed(ListKind::challenge).empty());
}
