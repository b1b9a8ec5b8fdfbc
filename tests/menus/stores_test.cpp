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
  session::EndSession(session::kRestUnauthorized);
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
