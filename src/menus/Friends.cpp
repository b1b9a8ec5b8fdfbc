// The list screens built from the backend's lists: the leaderboard with its periods, the
// friends, the friends to challenge, the game requests received and the blocked players.
// Each list is a recycling list: only the rows in view are nodes, bound as they come in.
#include <algorithm>

#include "backend/RestAPIManager.h"
#include "configuration/GameLibrary.h"
#include "configuration/GameMessages.h"
#include "engine/Engine.h"
#include "engine/RecyclingList.h"
#include "menus/RequestPolicy.h"
#include "menus/UIManager.h"
#include "online/SocketController.h"
#include "online/responses/matchmaking.h"
#include "shell/AppContext.h"
#include "shell/HelperExtension.h"
#include "shell/HelperUtil.h"
#include "shell/Popups.h"
#include "state/State.h"

namespace response = halvorn::api::response;
using menus::ListKind;
using menus::ListRow;

namespace {
constexpr const char* kPeriods[] = {"all", "daily", "weekly", "monthly", "yearly"};

struct ListPlace {
  const char* screen;
  const char* container;
  const char* empty;
  const char* rowTemplate;
};

// Blocking ends a friendship and any waiting game request at once and cannot be taken
// back from the row it was tapped on, so the player is asked first, by the player's name.
void AskToBlock(const std::string& userName, std::function<void()> block) {
  std::string question = GameMessages::Localized("blockAsk");
  const std::string name = HelperExtension::DisplayName(userName);
  if (auto at = question.find("{name}"); at != std::string::npos) question.replace(at, 6, name);
  MessageActionData actions("block", "cancel", std::move(block), nullptr);
  HelperUtil::ShowSecondaryMessage(question, {.actions = actions, .text = PopupText::asGiven});
}

ListPlace PlaceOf(ListKind kind) {
  switch (kind) {
    case ListKind::leaderboard:
      return {UIGroupName::LeaderboardAndFriends, "leaderBoardContent", "noUsers", "UI/LeaderBoardEntry"};
    case ListKind::friends:
      return {UIGroupName::LeaderboardAndFriends, "friendsContent", "noFriends", "UI/PlayerEntry"};
    case ListKind::challenge:
      return {UIGroupName::PlayWithFriends, "friendListContent", "noFriendsFound", "UI/PlayerEntry"};
    case ListKind::gameRequests:
      return {UIGroupName::PlayWithFriends, "gameRequestsContent", "noGameRequests", "UI/GameRequestEntry"};
    case ListKind::blocked:
      return {UIGroupName::BlockedUsers, "blockedUsersContent", "noBlockedUsers", "UI/PlayerEntry"};
  }
  return {"", "", "", ""};
}

template <typename T>
T* Child(engine::Node& row, const char* key) {
  return row.FindByKeyAs<T>(key);
}

void Show(engine::Node& row, const char* key, bool on) {
  if (auto* n = row.FindByKey(key)) n->SetActive(on);
}

void SetRowText(engine::Node& row, const char* key, const std::string& text) {
  if (auto* t = Child<engine::Text>(row, key)) t->text = text;
}

void SetRowBadge(engine::Node& row, const std::string& badge) {
  auto* badges = row.FindByKey("badgeData");
  if (!badges) return;
  bool shown = false;
  for (auto& b : badges->Children()) {
    const bool on = !shown && !badge.empty() && b->name == badge;
    b->SetActive(on);
    shown = shown || on;
  }
}

void Bind(engine::Node& row, const char* key, std::function<void()> action) {
  auto* b = Child<engine::Button>(row, key);
  if (!b) return;
  b->onClick.RemoveAll();
  b->onClick.Add(std::move(action));
}
}  // namespace

engine::RecyclingList* UIManager::ListOf(ListKind kind) {
  const auto place = PlaceOf(kind);
  auto* container = GetTransform(place.screen, place.container);
  return container ? dynamic_cast<engine::RecyclingList*>(container->Parent()) : nullptr;
}

void UIManager::ShowList(ListKind kind, std::vector<ListRow> rows) {
  auto& stored = listRows[static_cast<int>(kind)];
  stored = std::move(rows);
  const auto place = PlaceOf(kind);
  if (auto* empty = GetGameObject(place.screen, place.empty)) empty->SetActive(stored.empty());
  if (auto* list = ListOf(kind)) list->Init(static_cast<int>(stored.size()));
}

void UIManager::RemoveListRow(ListKind kind, const std::string& id) {
  auto& rows = listRows[static_cast<int>(kind)];
  const bool byRoom = kind == ListKind::gameRequests;
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const ListRow& r) { return (byRoom ? r.roomId : r.userId) == id; }),
             rows.end());
  const auto place = PlaceOf(kind);
  if (auto* empty = GetGameObject(place.screen, place.empty)) empty->SetActive(rows.empty());
  if (auto* list = ListOf(kind)) list->SetCount(static_cast<int>(rows.size()));
}

ListRow* UIManager::FindListRow(ListKind kind, const std::string& userId) {
  auto& rows = listRows[static_cast<int>(kind)];
  for (auto& r : rows)
    if (r.userId == userId) return &r;
  return nullptr;
}

void UIManager::FillListRow(ListKind kind, int index, engine::Node& row) {
  auto& rows = listRows[static_cast<int>(kind)];
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  const ListRow& r = rows[static_cast<std::size_t>(index)];
  row.name = kind == ListKind::gameRequests ? r.roomId : r.userId;
  SetRowBadge(row, r.badge);
  SetPlayerPicture(app, Child<engine::Image>(row, "userImage"), r.profileImage, r.avatar);
  const std::string name = HelperExtension::DisplayName(r.userName);
  SetRowText(row, "numberOfWins", GameMessages::Wins(r.wins));
  const std::string id = r.userId;
  switch (kind) {
    case ListKind::leaderboard: {
      const bool me = r.userId == PlayerState::Id;
      Show(row, "blockBtn", !r.isBlock && !me);
      Show(row, "unBlockBtn", r.isBlock && !me);
      Show(row, "addAsFriend", !r.isBlock && !r.isFriend && !me);
      Show(row, "myUser", me);
      SetRowText(row, "position", std::to_string(index + 1) + ".");
      SetRowText(row, "userName", me ? name + " " + GameMessages::Localized("youMark") : name);
      Bind(row, "addAsFriend", Owned([this, id] { LeaderBoardAction(id, LeaderBoardStep::addFriend); }));
      Bind(row, "blockBtn", Owned([this, id, who = r.userName] {
             AskToBlock(who, Owned([this, id] { LeaderBoardAction(id, LeaderBoardStep::block); }));
           }));
      Bind(row, "unBlockBtn", Owned([this, id] { LeaderBoardAction(id, LeaderBoardStep::unblock); }));
      break;
    }
    case ListKind::friends:
    case ListKind::challenge:
    case ListKind::blocked: {
      SetRowText(row, "userName", name);
      Show(row, "sendRequestBtn", kind == ListKind::challenge);
      Show(row, "blockBtn", kind != ListKind::blocked);
      Show(row, "unBlockBtn", kind == ListKind::blocked);
      Bind(row, "sendRequestBtn", Owned([this, id] { SendRequest(id); }));
      Bind(row, "blockBtn", Owned([this, kind, id, who = r.userName] {
             AskToBlock(who, Owned([this, kind, id] {
               if (!app.rest) return;
               menus::Follow(app.rest->BlockUser_Post(id), menus::kWaitShown,
                             menus::OnSuccess(Owned(
                                 [this, kind, id](response::BlockUnBlockResponse&) { RemoveListRow(kind, id); })));
             }));
           }));
      Bind(row, "unBlockBtn", Owned([this, kind, id] {
             if (!app.rest) return;
             menus::Follow(app.rest->UnBlockUser_Post(id), menus::kWaitShown,
                           menus::OnSuccess(Owned(
                               [this, kind, id](response::BlockUnBlockResponse&) { RemoveListRow(kind, id); })));
           }));
      break;
    }
    case ListKind::gameRequests: {
      SetRowText(row, "userName", name);
      const std::string room = r.roomId;
      const int coins = r.coins;
      Bind(row, "acceptBtn", Owned([this, room, coins] { AcceptRequest(room, coins); }));
      Bind(row, "rejectBtn", Owned([this, room] {
             AnswerRequest(room, false);
             RemoveListRow(ListKind::gameRequests, room);
           }));
      // Blocking the sender also answers the request: otherwise it would wait unanswered.
      Bind(row, "blockBtn", Owned([this, id, room, who = r.userName] {
             AskToBlock(who, Owned([this, id, room] {
               if (!app.rest) return;
               menus::Follow(app.rest->BlockUser_Post(id), menus::kWaitShown,
                             menus::OnSuccess(Owned([this, room](response::BlockUnBlockResponse&) {
                               AnswerRequest(room, false);
                               RemoveListRow(ListKind::gameRequests, room);
                             })));
             }));
           }));
      break;
    }
  }
}

void UIManager::LeaderBoardAction(const std::string& userId, LeaderBoardStep step) {
  if (!app.rest) return;
  auto done = [this, userId, step] {
    auto* r = FindListRow(ListKind::leaderboard, userId);
    if (!r) return;
    if (step == LeaderBoardStep::addFriend) r->isFriend = true;
    if (step == LeaderBoardStep::block) r->isBlock = true;
    if (step == LeaderBoardStep::unblock) r->isBlock = false;
    if (auto* list = ListOf(ListKind::leaderboard)) list->SetCount(list->Count());
  };
  switch (step) {
    case LeaderBoardStep::addFriend:
      menus::Follow(app.rest->AddFriend_Post(userId), menus::kWaitShown,
                    menus::OnSuccess(Owned([done](response::AddFriendResponse&) { done(); })));
      break;
    case LeaderBoardStep::block:
      menus::Follow(app.rest->BlockUser_Post(userId), menus::kWaitShown,
                    menus::OnSuccess(Owned([done](response::BlockUnBlockResponse&) { done(); })));
      break;
    case LeaderBoardStep::unblock:
      menus::Follow(app.rest->UnBlockUser_Post(userId), menus::kWaitShown,
                    menus::OnSuccess(Owned([done](response::BlockUnBlockResponse&) { done(); })));
      break;
  }
}

void UIManager::AnswerRequest(const std::string& roomId, bool accept) {
  if (app.socket)
    app.socket->Request(SocketController::RequestStatus_SE, halvorn::socket::responses::RequestStatusRequest{roomId, accept},
                        SocketController::RefusedMatchmaking);
}

void UIManager::SendRequest(const std::string& userId) {
  if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
  ConfirmationPopUpActions("challengeRequest", std::to_string(coinsToPlay), [this, userId] {
    if (!app.rest) return;
    menus::Follow(app.rest->SendGameRequest_Post(userId, coinsToPlay), menus::kWaitShown,
                  menus::OnSuccess(Owned([this](response::SendRequestResponse&) {
      GameInfo::gameMode = GameMode::multiplayer;
      GameInfo::gameType = GameType::playWithFriends;
      CurrentWallet().SetStake(coinsToPlay);
      const char* m = UIGroupName::MatchMaking;
      if (auto* b = GetButton(m, "back")) b->SetActive(true);
      ShowSelfOnMatchMaking();
      SetText(m, "heading", GameMessages::Localized("playWithFriend"));
      SetText(m, "messageTxt", GameMessages::Localized("waitingForFriend"));
      if (auto* t = GetText(m, "timerTxt")) t->SetActive(true);
      StartWaitingTimer(HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().waitingScreenPlayWithFriendsTime : 60);
      SocketController::isMatchMaking = true;
      ActivatePanel(m);
    })));
  }, nullptr);
}

void UIManager::AcceptRequest(const std::string& roomId, int coins) {
  if (HelperUtil::instance) HelperUtil::instance->isReconnecting = false;
  ConfirmationPopUpActions("acceptChallengeRequest", std::to_string(coins), [this, roomId, coins] {
    SocketController::isMatchMaking = true;
    GameInfo::gameMode = GameMode::multiplayer;
    GameInfo::gameType = GameType::playWithFriends;
    CurrentWallet().SetStake(coins);
    const char* m = UIGroupName::MatchMaking;
    ShowSelfOnMatchMaking();
    SetText(m, "heading", GameMessages::Localized("playWithFriend"));
    SetText(m, "messageTxt", GameMessages::Localized("waitingForFriend"));
    if (auto* t = GetText(m, "timerTxt")) t->SetActive(false);
    AnswerRequest(roomId, true);
    HelperUtil::ShowLoading();
  }, nullptr);
}

namespace {
template <typename T>
ListRow RowOf(const T& u) {
  ListRow r;
  r.userId = u._id;
  r.userName = u.userName;
  r.profileImage = u.profileImage;
  r.avatar = u.avatar;
  r.wins = u.wins;
  r.badge = u.badge;
  return r;
}
}  // namespace

void UIManager::SetLeaderBoardData(const std::string& status, const std::string& searchKey, bool canOpenScreen) {
  if (!app.rest) return;
  menus::Follow(app.rest->LeaderBoard_Post(status, searchKey), menus::kWaitShown,
                menus::OnSuccess(Owned([this, status, canOpenScreen](response::LeaderBoardResponse& r) {
    std::vector<ListRow> rows;
    rows.reserve(r.data.size());
    for (const auto& u : r.data) {
      ListRow row = RowOf(u);
      row.isBlock = u.isBlock;
      row.isFriend = u.isFriends;
      rows.push_back(std::move(row));
    }
    if (canOpenScreen) ActivatePanel(UIGroupName::LeaderboardAndFriends);
    ShowList(ListKind::leaderboard, std::move(rows));
    UpdateLeaderBoardAndFriendsButtons(UIGroupName::LeaderboardAndFriends, false);
    UpdateLeaderBoardTimePeriodButtons(status);
    if (auto* o = GetGameObject(UIGroupName::LeaderboardAndFriends, "leaderboard")) o->SetActive(true);
    if (auto* o = GetGameObject(UIGroupName::LeaderboardAndFriends, "friends")) o->SetActive(false);
    currentLeaderBoardStaus = status;
  })));
}

void UIManager::SetFriendsData(const std::string& searchKey, bool canOpenScreen) {
  if (!app.rest) return;
  menus::Follow(app.rest->FriendsList_Post(searchKey), menus::kWaitShown,
                menus::OnSuccess(Owned([this, canOpenScreen](response::FriendsListResponse& r) {
    std::vector<ListRow> rows;
    for (const auto& u : r.data) rows.push_back(RowOf(u));
    if (canOpenScreen) ActivatePanel(UIGroupName::LeaderboardAndFriends);
    if (auto* o = GetGameObject(UIGroupName::LeaderboardAndFriends, "friends")) o->SetActive(true);
    if (auto* o = GetGameObject(UIGroupName::LeaderboardAndFriends, "leaderboard")) o->SetActive(false);
    ShowList(ListKind::friends, std::move(rows));
    UpdateLeaderBoardAndFriendsButtons(UIGroupName::LeaderboardAndFriends, true);
  })));
}

void UIManager::SetFriendsListData(const std::string& searchKey, bool canOpenScreen) {
  if (!app.rest) return;
  menus::Follow(app.rest->FriendsList_Post(searchKey), menus::kWaitShown,
                menus::OnSuccess(Owned([this, canOpenScreen](response::FriendsListResponse& r) {
    std::vector<ListRow> rows;
    for (const auto& u : r.data) rows.push_back(RowOf(u));
    if (canOpenScreen) ActivatePanel(UIGroupName::PlayWithFriends);
    if (auto* o = GetGameObject(UIGroupName::PlayWithFriends, "friendsList")) o->SetActive(true);
    if (auto* o = GetGameObject(UIGroupName::PlayWithFriends, "gameRequests")) o->SetActive(false);
    ShowList(ListKind::challenge, std::move(rows));
    UpdatePlayWithFriendsButtons(UIGroupName::PlayWithFriends, true);
  })));
}

void UIManager::SetGameRequestsData(const std::string& searchKey, bool canOpenScreen) {
  if (!app.rest) return;
  menus::Follow(app.rest->GameRequests_Post(searchKey), menus::kWaitShown,
                menus::OnSuccess(Owned([this, canOpenScreen](response::GameRequestsResponse& r) {
    std::vector<ListRow> rows;
    for (const auto& u : r.data) {
      ListRow row = RowOf(u);
      row.userId = u.userId;
      row.roomId = u._id;
      row.coins = u.coins;
      rows.push_back(std::move(row));
    }
    if (canOpenScreen) ActivatePanel(UIGroupName::PlayWithFriends);
    if (auto* o = GetGameObject(UIGroupName::PlayWithFriends, "gameRequests")) o->SetActive(true);
    if (auto* o = GetGameObject(UIGroupName::PlayWithFriends, "friendsList")) o->SetActive(false);
    ShowList(ListKind::gameRequests, std::move(rows));
    UpdatePlayWithFriendsButtons(UIGroupName::PlayWithFriends, false);
  })));
}

void UIManager::SetBlockedUsersData() {
  if (!app.rest) return;
  menus::Follow(app.rest->BlockedUsers_Get(), menus::kWaitShown,
                menus::OnSuccess(Owned([this](response::BlockedUsersResponse& r) {
    std::vector<ListRow> rows;
    for (const auto& u : r.data) rows.push_back(RowOf(u));
    ActivatePanel(UIGroupName::BlockedUsers);
    ShowList(ListKind::blocked, std::move(rows));
  })));
}

void UIManager::UpdateLeaderBoardAndFriendsButtons(const std::string& screenName, bool changeTo) {
  if (auto* i = GetImage(screenName, "friends")) i->SetActive(changeTo);
  if (auto* i = GetImage(screenName, "leaderboard")) i->SetActive(!changeTo);
  if (auto* b = GetButton(screenName, "leaderboard")) b->interactable = changeTo, b->selected = !changeTo;
  if (auto* b = GetButton(screenName, "friends")) b->interactable = !changeTo, b->selected = changeTo;
}

void UIManager::UpdatePlayWithFriendsButtons(const std::string& screenName, bool changeTo) {
  if (auto* i = GetImage(screenName, "friendList")) i->SetActive(changeTo);
  if (auto* i = GetImage(screenName, "gameRequests")) i->SetActive(!changeTo);
  if (auto* b = GetButton(screenName, "friendList")) b->interactable = !changeTo, b->selected = changeTo;
  if (auto* b = GetButton(screenName, "gameRequests")) b->interactable = changeTo, b->selected = !changeTo;
}

void UIManager::UpdateLeaderBoardTimePeriodButtons(const std::string& buttonName) {
  auto sprite = [](const char* name) {
    return HelperUtil::HasGameLibrary() ? HelperUtil::GameLibrary().GetSprite(name) : engine::Sprite{};
  };
  for (const char* period : kPeriods)
    if (auto* b = GetButton(UIGroupName::LeaderboardAndFriends, period)) {
      const bool chosen = period == buttonName;
      b->interactable = !chosen;
      b->selected = chosen;
      // The chosen one lies flat: pressed in, without its shadow.
      b->shadow.enabled = !chosen;
      if (auto s = sprite(chosen ? "selectedButton" : "unSelectedButton")) b->sprite = s;
    }
}

void UIManager::BindFriends() {
  const char* lf = UIGroupName::LeaderboardAndFriends;
  const char* pw = UIGroupName::PlayWithFriends;
  for (int k = 0; k < static_cast<int>(menus::kListKinds); ++k) {
    const auto kind = static_cast<ListKind>(k);
    if (auto* list = ListOf(kind)) {
      list->rowTemplate = PlaceOf(kind).rowTemplate;
      list->rowHeight = 180;
      list->onFill = Owned([this, kind](int index, engine::Node& row) { FillListRow(kind, index, row); });
    }
  }
  HomeButton("leaderboard", true, [this] {
    ClearInputFields(UIGroupName::LeaderboardAndFriends);
    SetLeaderBoardData("all", "", true);
  });
  for (const char* period : kPeriods)
    OnClick(lf, period, [this, period] { SetLeaderBoardData(period, "", true); });
  OnClick(lf, "searchLeaderBoard", [this] {
    auto* f = GetInputField(UIGroupName::LeaderboardAndFriends, "searchLeaderBoard");
    SetLeaderBoardData(currentLeaderBoardStaus, f ? f->GetText() : std::string(), false);
  });
  OnClick(lf, "searchFriends", [this] {
    auto* f = GetInputField(UIGroupName::LeaderboardAndFriends, "searchFriends");
    SetFriendsData(f ? f->GetText() : std::string(), false);
  });
  OnClick(lf, "friends", [this] {
    ClearInputFields(UIGroupName::LeaderboardAndFriends);
    SetFriendsData("", true);
  });
  OnClick(lf, "leaderboard", [this] {
    ClearInputFields(UIGroupName::LeaderboardAndFriends);
    SetLeaderBoardData(currentLeaderBoardStaus.empty() ? std::string("all") : currentLeaderBoardStaus, "", true);
  });
  OnClick(lf, "back", [this] { ActivatePanel(UIGroupName::Home); });
  OnClick(pw, "friendList", [this] {
    ClearInputFields(UIGroupName::PlayWithFriends);
    SetFriendsListData("", true);
  });
  OnClick(pw, "gameRequests", [this] {
    ClearInputFields(UIGroupName::PlayWithFriends);
    SetGameRequestsData("", true);
  });
  OnClick(pw, "searchFriendsList", [this] {
    auto* f = GetInputField(UIGroupName::PlayWithFriends, "searchFriendList");
    SetFriendsListData(f ? f->GetText() : std::string(), false);
  });
  OnClick(pw, "searchGameRequests", [this] {
    auto* f = GetInputField(UIGroupName::PlayWithFriends, "searchGameRequests");
    SetGameRequestsData(f ? f->GetText() : std::string(), false);
  });
  OnClick(pw, "back", [this] { ActivatePanel(UIGroupName::Home); });
  OnClick(UIGroupName::Settings, "blockedUsersList", [this] {
    if (PlayerState::loginType() == LoginType::guest) return GuestUserLoginPopUp();
    SetBlockedUsersData();
  });
  OnClick(UIGroupName::BlockedUsers, "back", [this] { ActivateLastPanel(); });
  if (registry.Has(UIGroupName::FriendList, "search", engine::WidgetKind::Button)) OnClick(UIGroupName::FriendList, "search", nullptr);
}
