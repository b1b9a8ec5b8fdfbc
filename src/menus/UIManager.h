#pragma once
// The menu scene's controller: the registry of every menu screen and its widgets, screen
// switching and back navigation, the widget operations that several screens share, and the
// screens of the way in (welcome, login, sign-up, recovery, the profile form and Home).
//
// Callbacks that touch a screen (REST answers, deferred steps) are bound to this
// controller's node: once the menu scene is gone they do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/response/account.h"
#include "backend/response/notification.h"
#include "configuration/Enums.h"
#include "engine/Node.h"
#include "engine/ScreenRegistry.h"
#include "engine/Tasks.h"
#include "engine/Widgets.h"
#include "gameplay/MatchHistory.h"
#include "menus/Screen.h"
#include "menus/UIGroupName.h"
#include "shell/Badges.h"
#include "state/Wallet.h"

namespace halvorn::api::response {
struct ProfileResponse;
struct UserData;
struct ShopItem;
struct SpectateTournamentData;
struct TournamentSpectateResponse;
}
namespace halvorn::socket::responses {
struct TournamentFixtureResponse;
}
class ShopCatalogue;
class FriendsStore;
struct FriendsChange;

namespace menus {
enum class ShopItemKind { theme, deck, emoji };
// One item on the shop screen and what its row shows.
struct ShopEntry {
  ShopItemKind kind = ShopItemKind::theme;
  std::string itemId;
  std::string name;
  std::string cost;
  // The picture path, and the item's key in the equipped deck or theme; "default" for the
  // built-in item.
  std::string imageUrl;
  bool isPurchased = false;
  bool isDefault = false;
  bool purchasing = false;
  engine::Handle<engine::Node> node;
};
// "Name\nfor <color=yellow>400 coins</color>".
std::string PriceCaption(const std::string& name, const std::string& cost);

// The lists built from the backend's lists, each on its own recycling list.
enum class ListKind { leaderboard, friends, challenge, gameRequests, blocked };
inline constexpr std::size_t kListKinds = 5;
// One received player, game request or leaderboard entry.
struct ListRow {
  std::string userId;
  std::string roomId;  // a game request's id
  std::string userName;
  std::string profileImage;
  std::string avatar;
  std::string badge;
  int wins = 0;
  int coins = 0;
  bool isBlock = false;
  bool isFriend = false;
};
}  // namespace menus

namespace engine {
class RecyclingList;
}
namespace menus {
class WelcomeScreen;
class GuestLoginScreen;
class LoginScreen;
class SignUpScreen;
class ForgotPasswordScreen;
class ResetPasswordScreen;
class NotificationsScreen;
class HomeScreen;
class OtpPanel;
class TournamentFixtureScreen;
class TournamentSpectateScreen;
class SelectAmountScreen;
class MatchMakingScreen;
class ProfileScreen;
}  // namespace menus
namespace SocialSignIn_Exclusives {
struct LocalPlayerData;
}

namespace UIManager_Exclusive {
// A widget the code names; the scene data must hold it.
struct RequiredWidget {
  const char* screen;
  const char* key;
  engine::WidgetKind kind;
};
}  // namespace UIManager_Exclusive

class AppContext;

class UIManager : public engine::Component {
 public:
  // The menus of one client: what they reach beyond their own scene is in `app`, which
  // points at them (app.menus) while their scene is up.
  explicit UIManager(AppContext& app);
  AppContext& app;
  // Test builds set this: a registry problem, a missing widget of the contract or a lookup
  // that finds nothing stops the program at once instead of leaving a silent gap.
  static inline bool strictRegistry = false;
  // The next successful login reopens the socket channel (after a logout or a rejected token).
  static bool loginAfterLogout();

  ~UIManager() override;
  void OnDestroy() override;

  engine::ScreenRegistry registry{kBadgeRowTag};
  // What building the registry and checking the contract found (empty when all is well).
  std::vector<std::string> registryProblems;

  std::string currentPanel;
  // The way back: every screen shown, Home and Welcome where a way starts.
  menus::Navigator navigator{{UIGroupName::Home, UIGroupName::Welcome}};

  // The screens that are classes of their own, bound when the scene loads; the others are
  // still reached through the registry by their names and keys.
  menus::WelcomeScreen* welcome = nullptr;
  menus::GuestLoginScreen* guestLogin = nullptr;
  menus::LoginScreen* login = nullptr;
  menus::SignUpScreen* signUp = nullptr;
  menus::ForgotPasswordScreen* forgotPassword = nullptr;
  menus::ResetPasswordScreen* resetPassword = nullptr;
  menus::NotificationsScreen* notifications = nullptr;
  menus::HomeScreen* home = nullptr;
  // An overlay of the recovery, not a screen of the way back.
  menus::OtpPanel* otp = nullptr;
  menus::TournamentFixtureScreen* fixture = nullptr;
  menus::TournamentSpectateScreen* spectate = nullptr;
  menus::SelectAmountScreen* selectAmount = nullptr;
  menus::MatchMakingScreen* matchMaking = nullptr;
  menus::ProfileScreen* profile = nullptr;
  // The class of a screen, or null.
  menus::Screen* ScreenClass(const std::string& name) const;

  bool isFirstLogin = false;
  bool isDataSetupCompleted = false;

  // Profile form.
  std::optional<std::vector<std::uint8_t>> userProfile;
  std::string avatarId;
  static constexpr int MIN_VALID_YR = 1800;
  static constexpr int MAX_VALID_YR = 9999;

  // ---- registry -------------------------------------------------------------------------
  void InitReferenceDictionaries(engine::Node& sceneRoot);
  static const std::vector<UIManager_Exclusive::RequiredWidget>& RequiredWidgets();

  engine::Button* GetButton(const std::string& screenName, const std::string& buttonName) const;
  engine::Text* GetText(const std::string& screenName, const std::string& textName) const;
  engine::Image* GetImage(const std::string& screenName, const std::string& imageName) const;
  engine::InputField* GetInputField(const std::string& screenName, const std::string& inputFieldName) const;
  engine::Dropdown* GetDropDown(const std::string& screenName, const std::string& dropdownName) const;
  engine::Toggle* GetToggle(const std::string& screenName, const std::string& toggleName) const;
  engine::Slider* GetSlider(const std::string& screenName, const std::string& sliderName) const;
  engine::Node* GetGameObject(const std::string& screenName, const std::string& gameObjectName) const;
  engine::Node* GetTransform(const std::string& screenName, const std::string& transform) const;
  engine::ScrollView* GetScrollRect(const std::string& screenName, const std::string& scrollRect) const;
  engine::Text* GetTextMesh(const std::string& screenName, const std::string& textName) const;

  void SetText(const std::string& screenName, const std::string& textName, const std::string& textToSet);
  void SetTextMesh(const std::string& screenName, const std::string& textName, const std::string& textToSet);
  void SetInputField(const std::string& screenName, const std::string& inputFieldName,
                     const std::string& inputFieldToSet);
  void SetToggle(const std::string& screenName, const std::string& toggleName, bool toggleToSet);
  void ClearInputFields(const std::string& screenName);
  void RemoveSpaces(const std::string& screenName, const std::string& inputField);

  // Named shortcuts.
  engine::Node* HeadToHead() const;
  engine::Node* ConfirmationPopUp() const {
    return GetGameObject(UIGroupName::Other::ConfirmationPopUp, "confirmationPopUp");
  }
  engine::Node* selectProfile() const { return GetGameObject(UIGroupName::Other::selectProfile, "selectProfile"); }

  // ---- navigation -----------------------------------------------------------------------
  void ActivatePanel(const std::string& panelName);
  // Back to the screen below the current one on the navigator's stack; at its bottom, to
  // `otherwise` (nothing when empty).
  void Back(const std::string& otherwise = {});
  void ActivateLastPanel() { Back(UIGroupName::Home); }
  // An overlay (its screen root and its object) over the current screen.
  void ShowOverlay(const std::string& screenName, const std::string& objectKey, bool show);

  // ---- shared operations ----------------------------------------------------------------
  void ChangeLanguage(const std::string& screenName, bool updateLanguage);
  void UpdateBadge(const std::string& screenName, const std::string& keyName, const std::string& badgeName);
  // The picture of a player: a remote picture when named, else the avatar, else the default.
  static void SetPlayerPicture(AppContext& app, engine::Image* picture, const std::string& image, const std::string& avatar);
  void SetProfilePicture(const std::string& screenName, const std::string& imageName, const std::string& image,
                         const std::string& avatar);
  void ConfirmationPopUpActions(const std::string& textToSet, const std::string& coins,
                                std::function<void()> okayButtonAction, std::function<void()> cancelButtonAction);
  void AddCountries(const std::string& screenName, const std::string& dropDownName);
  // Binds a click (with the click sound first) to a button of a screen.
  void OnClick(const std::string& screenName, const std::string& buttonName, std::function<void()> action);
  void PlayClick();

  // The scene start, in its fixed order.
  void Start(engine::Node& sceneRoot);

  // ---- the way in -----------------------------------------------------------------------
  void SetUserProfile();
  void AutoLogin();
  void SocialSignIn(const SocialSignIn_Exclusives::LocalPlayerData& playerData);
  void OnSocialSignInFailed(const std::string& error);
  // The device's country name from its locale's region, empty when it has none.
  static std::string DeviceCountry();
  void GuestUserLoginPopUp();
  bool IsCorrectPassword(const std::string& password, const std::string& fieldName, const char* field = nullptr);
  // A form's complaint: with a field of the screen in front, a line under that field (the
  // rows below move down to make room), else a popup. Cleared by the next submit and by
  // leaving the screen.
  void ShowValidation(const std::string& keyOrText, bool composed, const char* field = nullptr);
  void ClearFieldError();
  // A login the backend accepted, of the given kind: the socket, the profile, Home.
  void AfterLogin(LoginType type);
  // Fills Home from a profile answer (online or the saved copy).
  void FillHome(const halvorn::api::response::ProfileResponse& profile);
  // Leaves guest mode (or a rejected session) for the Welcome screen.
  void LeaveToWelcome();

  // ---- profile form ---------------------------------------------------------------------
  void CompleteProfile();
  void OnMonthOrYearChange(const std::string& screenName);
  static bool IsValidDate(int day, int month, int year);
  void SetYearsToDropDown(const std::string& screenName, const std::string& dropDown, int currentYear);
  void OnSelectAvatar(const std::string& avatar);
  void GetImageFromGallery(const std::string& screenName, const std::string& imageName);
  // The picture chooser: lists the pictures of a folder, or takes a typed file path.
  void OpenPictureFolder(const std::string& path);
  void ChoosePicture(const std::string& file);

  // ---- Home -----------------------------------------------------------------------------
  void StartPracticeMatch();

  // ---- profile and settings ------------------------------------------------------------
  void OpenProfile();
  void OpenEditProfile();
  void SaveProfile();
  void BackFromProfile();
  void UpdateSettings();
  void Logout();
  void DeleteAccount();
  void SubmitReferralCode();

  // ---- the player's limits on play for coins (src/menus/StakeLimits.cpp) --------------------
  // The limits offered, in coins; 0 is off. A limit the backend holds that is not among
  // them is added while it is in force.
  std::vector<int> stakeLimitChoices, lossLimitChoices;
  void BindStakeLimits();
  // Asks the backend; the Settings button shows only when it answers with the controls.
  void RefreshStakeControls();
  void ShowStakeControls(const halvorn::api::response::StakeControls& controls);
  void SaveStakeLimits();
  void StartCoolDown(const std::string& length);

  // ---- shop ----------------------------------------------------------------------------
  std::vector<menus::ShopEntry> shopEntries;
  void SetShopData();
  void OnClickBuyButton(std::size_t index);
  void OnEquip(menus::ShopItemKind kind);

  // ---- friends, leaderboard, game requests, blocked players ------------------------------
  std::string currentLeaderBoardStaus;
  std::vector<menus::ListRow> listRows[menus::kListKinds];
  void SetLeaderBoardData(const std::string& status, const std::string& searchKey, bool canOpenScreen);
  void SetFriendsData(const std::string& searchKey, bool canOpenScreen);
  void SetFriendsListData(const std::string& searchKey, bool canOpenScreen);
  void SetGameRequestsData(const std::string& searchKey, bool canOpenScreen);
  void SetBlockedUsersData();
  void UpdateLeaderBoardAndFriendsButtons(const std::string& screenName, bool changeTo);
  void UpdatePlayWithFriendsButtons(const std::string& screenName, bool changeTo);
  void UpdateLeaderBoardTimePeriodButtons(const std::string& buttonName);
  // The recycling list that shows a list, or null.
  engine::RecyclingList* ListOf(menus::ListKind kind);
  // Replaces a list's rows and shows its empty state exactly when there are none; from its
  // top, or (a row went or came) keeping the place in view.
  void ShowList(menus::ListKind kind, std::vector<menus::ListRow> rows, bool fromTop = true);
  // The friends' lists and the leaderboard's marks follow the store.
  void ShowFriends(const FriendsStore& store, const FriendsChange& change);
  engine::ListenerId friendsListener_ = 0;
  // The player's answer to a friend's challenge, sent with its refusal going to matchmaking.
  void AnswerRequest(const std::string& roomId, bool accept);

  // ---- head to head and matchmaking -----------------------------------------------------
  // The stake chosen on SelectAmount (menus/MatchmakingScreens.h), 0 for none.
  int coinsToPlay = 0;
  // The stake screen for random play (true) or for a friend.
  void OpenSelectAmount(bool random);
  void ConfirmRandomMatch();
  void StartWaitingTimer(float startTime);
  void StopWaitingTimer();
  void SetOpponentWaitingScreenData(const std::string& userName, const std::string& profileImage,
                                    const std::string& avatarId, const std::string& badge);
  // The player's own side of MatchMaking and the unknown opponent.
  void ShowSelfOnMatchMaking();

  // ---- tournaments ----------------------------------------------------------------------
  // The rows of the list shown, in list order.
  std::vector<engine::Handle<engine::Node>> tournamentEntries;
  void SetTournaments(bool showScreen);
  void SetTournamentConfirmation(std::function<void()> onProceed);
  void SetRegisteredPlayersCount(const std::string& id, int count);
  void ShowJoinButton(const std::vector<std::string>& ids);
  void SetTournamentFixture(const halvorn::socket::responses::TournamentFixtureResponse& fixtureResponse);
  void SetTournamentSpectatorData(const halvorn::api::response::TournamentSpectateResponse& response);
  void OpenTournamentRules();

  // ---- notifications (menus/NotificationsScreen.h) ------------------------------------
  void SetNotificationData();
  void OnNotificationRecieved(const std::string& notification);

  // ---- match history ----------------------------------------------------------------------
  // The finished matches kept on this device, newest first (without their moves: the
  // replay reads its row again).
  std::vector<gameplay::HistoryRow> historyRows;
  void ShowHistory();
  // Opens the replay of the row at `index` of the list; false when there is none.
  bool OpenHistoryRow(int index);
  // Opens the review of the row at `index` over the list (-1 closes it); false when there
  // is no such row.
  bool OpenHistoryReview(int index);
  // The texts of each row in view ({"index", "result", "score", "opponent", "stake",
  // "when", "deal", "review"}), as the player reads them.
  std::vector<nlohmann::ordered_json> HistoryShown() const;

  // Wraps a callback so that it does nothing once this controller's scene is gone.
  template <typename F>
  auto Owned(F fn) {
    return engine::BindToOwner(GetNode()->GetHandle(), std::move(fn));
  }

  // The profile view's texts from a profile record (the name shortened or whole).
  void ShowProfileData(const halvorn::api::response::UserData& data, bool shortenName);

 private:
  std::vector<std::unique_ptr<menus::Screen>> screens_;
  template <class S>
  S* AddScreen() {
    auto* screen = new S(*this);
    screens_.emplace_back(screen);
    return screen;
  }
  void BindProfileForm();
  void BindHome();
  void BindMatchmaking();
  void BindProfile();
  void BindShop();
  void BindFriends();
  enum class LeaderBoardStep { addFriend, block, unblock };
  void FillListRow(menus::ListKind kind, int index, engine::Node& row);
  menus::ListRow* FindListRow(menus::ListKind kind, const std::string& userId);
  void LeaderBoardAction(const std::string& userId, LeaderBoardStep step);
  void SendRequest(const std::string& userId);
  void AcceptRequest(const std::string& roomId, int coins);
  void FillShopHolder(engine::Node& holder, menus::ShopItemKind kind,
                      const std::vector<halvorn::api::response::ShopItem>& items);
  void BindShopItem(menus::ShopEntry& entry, std::size_t index);
  void SetShopItemCaption(menus::ShopEntry& entry);
  void Purchase(std::size_t index);
  // Bumped by every rebuild of the shop, so a tap or an answer for an old row does nothing.
  unsigned shopSerial_ = 0;
  // The shop's rows follow the catalogue: what the player owns, as the backend said.
  void ShowOwnership(const ShopCatalogue& catalogue);
  engine::ListenerId shopListener_ = 0;
  // The end of a logout or an account deletion the backend confirmed.
  void FinishLogout();
  void BindTournaments();
  void BindHistory();
  void FillHistoryRow(int index, engine::Node& row);
  int historyReviewRow_ = -1;  // the row whose review is open, or -1
  // A screen whose way back no behaviour binds yet goes back to Home (or closes, for a
  // group inside Home), so that no screen is a dead end.
  void BindRemainingWaysBack();
  void RebuildDayList(engine::Dropdown& day, int days);
  engine::Handle<engine::Node> fieldError_;
  std::vector<std::pair<engine::Handle<engine::Node>, float>> fieldErrorMoved_;  // node, the room it made
  void LoadOfflineProfile();
  // Home, the shop and the stake selection show the wallet's balance.
  Wallet::Subscription walletWatch_;
  void ShowBalance(const Wallet& wallet);
  engine::ListenerId keyListener_ = 0;
  engine::ListenerId socialListener_ = 0;
  engine::ListenerId socialFailureListener_ = 0;
  bool waitingForProfile_ = false;
};
