// What each menu screen is left with when its REST call fails: for no answer, a refusal
// with the backend's message (400), an ended session (401) and an answer that cannot be
// read, the screen the player is on, the form as typed, the button usable again and the
// message shown. The real menu scene against a recording backend on loopback.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RestMenuFixture.h"

using namespace menus_test;

namespace {

struct RequestFailures : RestMenuFixture {
  std::string status;  // a screen's text before its call, where it must stay
};

// One screen's call: how the player gets there and sends it, and what must be as it was.
struct Screen {
  const char* name;
  const char* screen;  // the screen the call is made from
  const char* path;    // the end of the request's path
  std::function<void(RequestFailures&)> open;
  std::function<void(RequestFailures&)> send;
  std::function<void(RequestFailures&)> kept;  // the form as typed, the screen's own state
};

std::vector<Screen> Screens() {
  return {
      {"login", UIGroupName::Login, "user/login",
       [](RequestFailures& t) {
         t.ui->ActivatePanel(UIGroupName::Login);
         t.Type(UIGroupName::Login, "email", "ann@example.test");
         t.Type(UIGroupName::Login, "password", "Good#Pass1");
       },
       [](RequestFailures& t) { t.Tap(t.ui->GetButton(UIGroupName::Login, "login")); },
       [](RequestFailures& t) {
         EXPECT_EQ(t.Typed(UIGroupName::Login, "email"), "ann@example.test");
         EXPECT_EQ(t.Typed(UIGroupName::Login, "password"), "Good#Pass1");
       }},
      {"sign-up", UIGroupName::SignUp, "user/signup",
       [](RequestFailures& t) {
         t.ui->ActivatePanel(UIGroupName::SignUp);
         t.Type(UIGroupName::SignUp, "email", "ann@example.test");
         t.Type(UIGroupName::SignUp, "password", "Good#Pass1");
         t.Type(UIGroupName::SignUp, "confirmPassword", "Good#Pass1");
         t.ui->GetToggle(UIGroupName::SignUp, "terms&Conditions")->SetIsOn(true);
       },
       [](RequestFailures& t) { t.Tap(t.ui->GetButton(UIGroupName::SignUp, "signUp")); },
       [](RequestFailures& t) {
         EXPECT_EQ(t.Typed(UIGroupName::SignUp, "email"), "ann@example.test");
         EXPECT_EQ(t.Typed(UIGroupName::SignUp, "confirmPassword"), "Good#Pass1");
         EXPECT_TRUE(t.ui->GetToggle(UIGroupName::SignUp, "terms&Conditions")->IsOn());
       }},
      {"edit profile", UIGroupName::EditProfile, "user/editProfile",
       [](RequestFailures& t) {
         t.SignedIn();
         halvorn::api::response::UserData me;
         me.userId = "me";
         me.userName = "ann";
         me.fullName = "Ann Lee";
         me.country = "Kenya";
         t.app->rest->profile.Set(me);
         t.ui->OpenEditProfile();
         t.Type(UIGroupName::EditProfile, "fullName", "Ann Wanjiru");
         if (auto* d = t.ui->GetDropDown(UIGroupName::EditProfile, "country"); d && d->Value() == 0) d->SetValue(1);
       },
       [](RequestFailures& t) { t.Tap(t.ui->GetButton(UIGroupName::EditProfile, "update")); },
       [](RequestFailures& t) {
         EXPECT_EQ(t.Typed(UIGroupName::EditProfile, "fullName"), "Ann Wanjiru");
         // The store still holds what the backend last said.
         EXPECT_EQ(t.app->rest->profile.Data().fullName, "Ann Lee");
       }},
      {"shop purchase", UIGroupName::Shop, "user/shop-purchase",
       [](RequestFailures& t) {
         t.SignedIn();
         t.answers["shop-list"] = {
             {"success", true},
             {"message", ""},
             {"data",
              {{"skins", json::array()},
               {"cardDecks", json::array()},
               {"emojis", json::array({{{"_id", "e-1"}, {"name", "Smiles"}, {"cost", "300"}, {"imageUrl", "em/1.png"}}})}}}};
         t.Tap(t.ui->GetButton(UIGroupName::Home, "shop"));
         ASSERT_TRUE(t.Settle());
         t.Quiet();
       },
       [](RequestFailures& t) {
         auto& entries = t.ui->shopEntries;
         auto it = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.itemId == "e-1"; });
         ASSERT_NE(it, entries.end());
         auto* buy = it->node.Get() ? it->node.Get()->FindByKeyAs<engine::Button>("buyButton") : nullptr;
         ASSERT_NE(buy, nullptr);
         ASSERT_TRUE(buy->interactable);
         t.Tap(buy);
         // While the purchase is on its way the item takes no second tap. Results come in
         // the frame's network step, so the check comes before the next frame (a refused
         // connection is answered within one).
         auto* confirm = RequestFailures::PopupButton(Popups::MessagePopup(), "secondaryButton");
         ASSERT_NE(confirm, nullptr);
         confirm->Tap();
         EXPECT_FALSE(buy->interactable);
         t.Frame();
       },
       [](RequestFailures& t) {
         auto& entries = t.ui->shopEntries;
         auto it = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.itemId == "e-1"; });
         ASSERT_NE(it, entries.end());
         EXPECT_FALSE(it->isPurchased);
         EXPECT_FALSE(it->purchasing);
       }},
      {"tournament registration", UIGroupName::Tournament, "user/register-tournament",
       [](RequestFailures& t) {
         t.SignedIn();
         t.answers["tournament-list"] = {
             {"success", true},
             {"message", ""},
             {"data",
              {{"tournamentList",
                json::array({{{"_id", "a"}, {"name", "Cup a"}, {"dateTime", "2099-12-24T23:30:00.000Z"},
                              {"totalPlayers", 8}, {"isSelfRegistered", true}, {"players", 3},
                              {"registerCoins", 50}, {"canJoin", false}, {"canSpectate", false}}})}}}};
         t.Tap(t.ui->GetButton(UIGroupName::Home, "tournament"));
         ASSERT_TRUE(t.Settle());
         t.Quiet();
       },
       [](RequestFailures& t) {
         ASSERT_FALSE(t.ui->tournamentEntries.empty());
         auto* row = t.ui->tournamentEntries[0].Get();
         ASSERT_NE(row, nullptr);
         t.Tap(row->FindByKeyAs<engine::Button>("registerButton"));
       },
       [](RequestFailures& t) {
         ASSERT_FALSE(t.ui->tournamentEntries.empty());
         auto* row = t.ui->tournamentEntries[0].Get();
         ASSERT_NE(row, nullptr);
         auto* button = row->FindByKey("registerButton");
         ASSERT_NE(button, nullptr);
         EXPECT_TRUE(button->ActiveInHierarchy());
       }},
      {"forgot password", UIGroupName::ForgotPassword, "user/forgot",
       [](RequestFailures& t) {
         t.ui->ActivatePanel(UIGroupName::Login);
         t.Tap(t.ui->GetButton(UIGroupName::Login, "forgotPassword"));
         t.Type(UIGroupName::ForgotPassword, "email", "ann@example.test");
       },
       [](RequestFailures& t) { t.Tap(t.ui->GetButton(UIGroupName::ForgotPassword, "restore")); },
       [](RequestFailures& t) {
         EXPECT_EQ(t.Typed(UIGroupName::ForgotPassword, "email"), "ann@example.test");
         // No code was sent: the code's entry is not offered.
         EXPECT_FALSE(t.Shown(UIGroupName::Other::OtpPanel) &&
                      t.ui->GetGameObject(UIGroupName::Other::OtpPanel, "otpPopup")->ActiveInHierarchy());
       }},
      // The limits open over Settings, which opens over Home.
      {"stake limits", UIGroupName::Home, "user/stake-controls",
       [](RequestFailures& t) {
         t.SignedIn();
         t.answers["stake-controls"] = RequestFailures::Answer(
             {{"dailyStakeLimit", 0}, {"dailyLossLimit", 500}, {"stakedToday", 50}, {"lostToday", 0}});
         t.ui->ActivatePanel(UIGroupName::Home);
         t.Tap(t.ui->GetButton(UIGroupName::Home, "settings"));
         ASSERT_TRUE(t.Settle());
         t.Tap(t.ui->GetButton(UIGroupName::Settings, "stakeLimits"));
         ASSERT_TRUE(t.Settle());
         t.Quiet();
         t.status = t.ui->GetText(UIGroupName::StakeLimits, "limitsStatus")->text;
         // The player chooses a stake limit of 200 coins.
         auto* d = t.ui->GetDropDown(UIGroupName::StakeLimits, "dailyStakeLimit");
         ASSERT_NE(d, nullptr);
         ASSERT_GT(d->options.size(), 2u);
         d->SetValue(2);
       },
       [](RequestFailures& t) { t.Tap(t.ui->GetButton(UIGroupName::StakeLimits, "save")); },
       [](RequestFailures& t) {
         EXPECT_TRUE(t.ui->GetGameObject(UIGroupName::StakeLimits, "stakeLimitsObject")->ActiveInHierarchy());
         EXPECT_EQ(t.ui->GetDropDown(UIGroupName::StakeLimits, "dailyStakeLimit")->Value(), 2);
         // What the backend last said stands: nothing was saved.
         EXPECT_EQ(t.ui->GetText(UIGroupName::StakeLimits, "limitsStatus")->text, t.status);
       }},
      {"add friend", UIGroupName::LeaderboardAndFriends, "friend/addFriend",
       [](RequestFailures& t) {
         t.SignedIn();
         t.answers["leaderBoard"] = RequestFailures::Answer(json::array({{{"_id", "u-bo"}, {"userName", "bo"}}}));
         t.Tap(t.ui->GetButton(UIGroupName::Home, "leaderboard"));
         ASSERT_TRUE(t.Settle());
         t.Quiet();
         ASSERT_TRUE(RequestFailures::Shows(t.ListRow(menus::ListKind::leaderboard, "u-bo"), "addAsFriend"));
       },
       [](RequestFailures& t) {
         auto* row = t.ListRow(menus::ListKind::leaderboard, "u-bo");
         ASSERT_NE(row, nullptr);
         t.Tap(row->FindByKeyAs<engine::Button>("addAsFriend"));
       },
       [](RequestFailures& t) {
         EXPECT_TRUE(RequestFailures::Shows(t.ListRow(menus::ListKind::leaderboard, "u-bo"), "addAsFriend"));
         EXPECT_FALSE(t.ui->listRows[static_cast<int>(menus::ListKind::leaderboard)][0].isFriend);
       }},
      {"friend challenge", UIGroupName::PlayWithFriends, "friend/game-request",
       [](RequestFailures& t) {
         t.SignedIn();
         t.answers["friend/list"] = RequestFailures::Answer(json::array({{{"_id", "u-ann"}, {"userName", "ann"}}}));
         t.ui->coinsToPlay = 100;
         t.ui->SetFriendsListData("", true);
         ASSERT_TRUE(t.Settle());
         t.Quiet();
       },
       [](RequestFailures& t) {
         auto* row = t.ListRow(menus::ListKind::challenge, "u-ann");
         ASSERT_NE(row, nullptr);
         t.Tap(row->FindByKeyAs<engine::Button>("sendRequestBtn"));
         t.Tap(t.ui->GetButton(UIGroupName::Other::ConfirmationPopUp, "okay"));
       },
       [](RequestFailures& t) {
         // Not waiting for a friend who was never asked.
         EXPECT_FALSE(t.Shown(UIGroupName::MatchMaking));
         EXPECT_FALSE(SocketController::isMatchMaking);
         EXPECT_TRUE(RequestFailures::Shows(t.ListRow(menus::ListKind::challenge, "u-ann"), "sendRequestBtn"));
       }},
  };
}

}  // namespace

TEST_F(RequestFailures, EachScreenIsLeftUsableWithTheRightMessageForEveryKindOfFailure) {
  const Failure failures[] = {Failure::Transport, Failure::Refused400, Failure::SessionEnded401, Failure::Malformed};
  for (const Screen& s : Screens()) {
    for (Failure f : failures) {
      SCOPED_TRACE(std::string(s.name) + ", " + Name(f));
      // Each case from a clean menu: the previous one may have ended the session.
      TearDown();
      SetUp();
      s.open(*this);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Shown(s.screen));
      failingPath = s.path;
      failure = f;
      if (f == Failure::Transport) library->_fetchedRestAPIURL = "http://127.0.0.1:9/";
      s.send(*this);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Settle());
      if (f == Failure::Transport) library->_fetchedRestAPIURL = server->BaseUrl();
      if (f != Failure::Transport) {
        EXPECT_EQ(Sent(s.path, "POST"), 1u);
      }

      switch (f) {
        case Failure::Transport:
          EXPECT_EQ(Popup(Popups::MessagePopup()), L("checkInternetConnection"));
          break;
        case Failure::Refused400:
          EXPECT_EQ(Popup(Popups::SecondaryMessagePopup()), "Refused by the server");
          break;
        case Failure::SessionEnded401:
          EXPECT_EQ(Popup(Popups::SecondaryMessagePopup()), "Your session has ended");
          break;
        case Failure::Malformed:
          EXPECT_EQ(Popup(Popups::MessagePopup()), L("serverError"));
          break;
      }
      // The loading screen goes soon after the answer, whatever it was.
      for (int i = 0; i < 24; ++i) Frame();
      EXPECT_FALSE(Popups::LoadingScreen() && Popups::LoadingScreen()->ActiveInHierarchy());

      if (f == Failure::SessionEnded401) {
        // Signed out everywhere: the Welcome screen, with the session's token gone.
        EXPECT_TRUE(Shown(UIGroupName::Welcome));
        EXPECT_FALSE(Shown(s.screen));
        EXPECT_TRUE(session::GetAuthToken().empty());
        continue;
      }
      EXPECT_TRUE(Shown(s.screen));
      s.kept(*this);
      // The button is usable again: a second try goes out and, answered, succeeds.
      Quiet();
      failingPath.clear();
      const std::size_t before = Sent(s.path, "POST");
      s.send(*this);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Settle());
      EXPECT_EQ(Sent(s.path, "POST"), before + 1);
    }
  }
}

// The policy alone: which waits the loading screen covers, and which failures a style tells.
TEST_F(RequestFailures, ThePolicyCoversTheWaitAsAskedAndTellsAnEndedSessionWhateverTheStyle) {
  struct Case {
    const char* name;
    menus::RequestStyle style;
    Failure failure;
    bool offline;
    bool loading;        // the loading screen while the call is on its way
    std::string popup;   // primary or secondary text after the answer
  };
  const std::vector<Case> cases = {
      {"shown wait, refused", menus::kWaitShown, Failure::Refused400, false, true, "Refused by the server"},
      {"hidden wait, refused", menus::kWaitHidden, Failure::Refused400, false, false, "Refused by the server"},
      {"silent, refused", menus::kSilent, Failure::Refused400, false, false, ""},
      {"silent, malformed", menus::kSilent, Failure::Malformed, false, false, ""},
      {"silent, session ended", menus::kSilent, Failure::SessionEnded401, false, false, "Your session has ended"},
      {"shown wait, no network", menus::kWaitShown, Failure::Transport, true, false, L("checkInternetConnection")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    failingPath = "user/shop-list";
    failure = c.failure;
    if (c.offline) RestAPIManager::reachabilityOverride = [] { return false; };
    std::vector<std::string> seen;  // what the screen's reply found when it ran
    menus::Follow(app->rest->ShopData_Get(), c.style, [&](auto& result) {
      seen.push_back(result ? "ok" : Popup(Popups::MessagePopup()) + Popup(Popups::SecondaryMessagePopup()));
    });
    EXPECT_EQ(Popups::LoadingScreen() && Popups::LoadingScreen()->ActiveInHierarchy(), c.loading);
    ASSERT_TRUE(Settle());
    // The screen's reply runs once, after the popup is up.
    EXPECT_EQ(seen, std::vector<std::string>{c.popup});
    for (int i = 0; i < 24; ++i) Frame();
    EXPECT_FALSE(Popups::LoadingScreen() && Popups::LoadingScreen()->ActiveInHierarchy());
    RestAPIManager::reachabilityOverride = [] { return true; };
  }
}
