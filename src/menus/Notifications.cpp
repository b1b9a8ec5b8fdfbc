// The notifications screen: pages of ten by offset, rows over the five backgrounds, and
// pushes that open or refresh it.
//
// Pages: the next one is asked only while its offset is below the backend's total (a
// total that is a multiple of ten asks for no empty page), one page at a time, and the
// offset moves on only when the page has arrived, so a page that failed is asked again at
// the next pull instead of being skipped.
#include "backend/RestAPIManager.h"
#include "backend/response/notification.h"
#include "configuration/GameLibrary.h"
#include "engine/RecyclingList.h"
#include "menus/RequestPolicy.h"
#include "menus/UIManager.h"
#include "services/FirebaseNotificationManager.h"
#include "shell/AppContext.h"
#include "shell/HelperUtil.h"
#include "state/State.h"

namespace api = halvorn::api::response;

namespace {
constexpr int kPage = 10;
constexpr int kRowHeight = 250;  // every row the same
}  // namespace

void UIManager::BindNotifications() {
  OnClick(UIGroupName::Notifications, "refresh", [this] { SetNotificationData(); });
  OnClick(UIGroupName::Notifications, "back", [this] {
    HelperUtil::screenToOpen = ScreenToOpen::home;
    ActivatePanel(UIGroupName::Home);
  });
  // The manager outlives the menu scene: a route left behind by an earlier scene does nothing.
  if (app.push) app.push->routes.setNotificationData = [this, owner = GetNode()->GetHandle()] {
    if (owner) SetNotificationData();
  };
}

namespace {
engine::RecyclingList* NotificationList(const UIManager& ui) {
  return dynamic_cast<engine::RecyclingList*>(ui.GetScrollRect(UIGroupName::Notifications, "notificationScroll"));
}
}  // namespace

void UIManager::SetNotificationData() {
  // Fill, height and pull are bound exactly once, whatever the number of loads.
  if (auto* list = NotificationList(*this)) {
    // The list lives in this controller's scene, so these die with it.
    list->onFill = [this](int index, engine::Node& row) { OnFillItem(index, row); };
    list->onHeight = [this](int index) { return static_cast<float>(OnHeightItem(index)); };
    if (notificationPullListener_) list->onPull.Remove(notificationPullListener_);
    notificationPullListener_ = list->onPull.Add(Owned([this](engine::PullDirection d) {
      OnPullItem(d == engine::PullDirection::Bottom ? -1 : 1);
    }));
  }
  notificationEntries.clear();
  offset = 0;
  pageInFlight_ = -1;
  if (!app.rest) return;
  menus::Follow(app.rest->Notifications_Post(0), menus::kWaitShown,
                menus::OnSuccess(Owned([this](const api::NotificationResponse& answer) {
    auto* list = NotificationList(*this);
    // The list's own nodes (its rows and its spacer) are recycled, not destroyed.
    if (list) list->RecycleAll();
    const auto& page = answer.data.data;
    if (auto* empty = GetGameObject(UIGroupName::Notifications, "noNotifications")) empty->SetActive(page.empty());
    totalNotifications = std::max(0, answer.data.paginationData.totalCount);
    notificationEntries.assign(page.begin(), page.end());
    offset = 0;
    pageInFlight_ = -1;
    ActivatePanel(UIGroupName::Notifications);
    if (list && !page.empty()) list->Init(static_cast<int>(notificationEntries.size()));
  })));
}

void UIManager::OnFillItem(int index, engine::Node& item) {
  if (index < 0 || static_cast<std::size_t>(index) >= notificationEntries.size()) return;
  if (auto* text = item.FindByKeyAs<engine::Text>("notificationText"))
    text->text = notificationEntries[static_cast<std::size_t>(index)].description;
  if (auto* bg = item.FindByKeyAs<engine::Image>("notificationBackground"); bg && HelperUtil::HasGameLibrary())
    bg->sprite = HelperUtil::GameLibrary().GetSprite(std::to_string(index % 5 + 1) + "_Notification");
}

int UIManager::OnHeightItem(int) const { return kRowHeight; }

void UIManager::OnPullItem(int direction) {
  auto* rest = app.rest;
  if (!rest) return;
  // A page still on its way is not asked twice; one that failed can be pulled again.
  if (pageInFlight_ >= 0) return;
  const int next = offset + kPage;
  if (next >= totalNotifications) return;
  pageInFlight_ = next;
  menus::Follow(rest->Notifications_Post(next), menus::kWaitShown,
                Owned([this, next, direction](RestResult<api::NotificationResponse>& result) {
    // A reload since the request started owns the list now.
    if (pageInFlight_ != next) return;
    pageInFlight_ = -1;
    if (!result) return;
    const api::NotificationResponse& answer = *result;
    offset = next;
    const auto& page = answer.data.data;
    notificationEntries.insert(notificationEntries.end(), page.begin(), page.end());
    if (answer.data.paginationData.totalCount > 0) totalNotifications = answer.data.paginationData.totalCount;
    // The page goes after the last entry whichever end was pulled: told as added at the
    // top, the list would show every row under another entry's index.
    (void)direction;
    if (auto* list = NotificationList(*this))
      list->AppendRows(static_cast<int>(notificationEntries.size()), static_cast<int>(page.size()),
                       engine::PullDirection::Bottom);
  }));
}

void UIManager::OnNotificationRecieved(const std::string& notification) {
  if (app.push) app.push->OnMenuNotification(notification);
}
