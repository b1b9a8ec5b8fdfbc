// The notifications screen: pages of ten by offset, rows over the five backgrounds, and
// pushes that open or refresh it.
//
// Pages: the next one is asked only while its offset is below the backend's total (a
// total that is a multiple of ten asks for no empty page), one page at a time, and the
// offset moves on only when the page has arrived, so a page that failed is asked again at
// the next pull instead of being skipped.
#include "backend/RestAPIManager.h"
#include "backend/response/notification.h"
#include "menus/UIManager.h"
#include "services/FirebaseNotificationManager.h"
#include "shell/GameLibrary.h"
#include "shell/HelperUtil.h"
#include "shell/State.h"

namespace api = halvorn::api::response;

namespace {
constexpr int kPage = 10;
constexpr int kRowHeight = 250;
}  // namespace

void UIManager::BindNotifications() {
  OnClick(UIGroupName::Notifications, "refresh", [this] { SetNotificationData(); });
  OnClick(UIGroupName::Notifications, "back", [this] {
    HelperUtil::screenToOpen = ScreenToOpen::home;
    ActivatePanel(UIGroupName::Home);
  });
  Halvorn_Notification_Module::FirebaseNotificationManager::routes.setNotificationData = [] {
    if (instance) instance->SetNotificationData();
  };
}

void UIManager::SetNotificationData() {
  // The list's pull is bound once, whatever the number of loads.
  if (auto* scroll = GetScrollRect(UIGroupName::Notifications, "notificationScroll")) {
    if (notificationScrollListener_) scroll->onValueChanged.Remove(notificationScrollListener_);
    notificationScrollListener_ = scroll->onValueChanged.Add(Owned([this](engine::Vec2 p) {
      if (p.y <= 0.0f) OnPullItem(-1);
      else if (p.y >= 1.0f) OnPullItem(1);
    }));
  }
  notificationEntries.clear();
  offset = 0;
  pageInFlight_ = -1;
  if (!RestAPIManager::instance) return;
  RestAPIManager::instance->Notifications_Post(0, Owned([this](const api::NotificationResponse& answer) {
    if (auto* content = GetTransform(UIGroupName::Notifications, "notificationsContent")) content->DestroyChildren();
    const auto& page = answer.data.data;
    if (auto* empty = GetGameObject(UIGroupName::Notifications, "noNotifications")) empty->SetActive(page.empty());
    totalNotifications = std::max(0, answer.data.paginationData.totalCount);
    notificationEntries.clear();
    notificationEntries.insert(notificationEntries.end(), page.begin(), page.end());
    offset = 0;
    ActivatePanel(UIGroupName::Notifications);
    if (auto* scroll = GetScrollRect(UIGroupName::Notifications, "notificationScroll"))
      scroll->normalizedPosition = {scroll->normalizedPosition.x, 1};
    if (!page.empty()) AddNotificationRows(0, notificationEntries.size());
  }));
}

void UIManager::AddNotificationRows(std::size_t from, std::size_t to) {
  engine::Node* content = GetTransform(UIGroupName::Notifications, "notificationsContent");
  if (!content) return;
  for (std::size_t i = from; i < to; ++i) {
    engine::Node* row = HelperUtil::Instantiate("UI/NotificationHolder", content);
    if (!row) continue;
    row->localPosition = {0, -static_cast<float>(i) * static_cast<float>(OnHeightItem(static_cast<int>(i)))};
    OnFillItem(static_cast<int>(i), *row);
  }
}

void UIManager::OnFillItem(int index, engine::Node& item) {
  if (index < 0 || static_cast<std::size_t>(index) >= notificationEntries.size()) return;
  if (auto* text = item.FindByKeyAs<engine::Text>("notificationText"))
    text->text = notificationEntries[static_cast<std::size_t>(index)].description;
  if (auto* bg = item.FindByKeyAs<engine::Image>("notificationBackground"); bg && HelperUtil::HasGameLibrary())
    bg->sprite = HelperUtil::GameLibrary().GetSprite(std::to_string(index % 5 + 1) + "_Notification");
}

int UIManager::OnHeightItem(int) const { return kRowHeight; }

void UIManager::OnPullItem(int) {
  auto* rest = RestAPIManager::instance;
  if (!rest) return;
  // A page still on its way is not asked twice; one that ended without an answer is
  // asked again below.
  if (pageInFlight_ >= 0 && rest->PendingRequests() > 0) return;
  const int next = offset + kPage;
  if (next >= totalNotifications) return;
  pageInFlight_ = next;
  rest->Notifications_Post(next, Owned([this, next](const api::NotificationResponse& answer) {
    pageInFlight_ = -1;
    // A refresh since the request started owns the list now.
    if (next != offset + kPage) return;
    offset = next;
    const std::size_t before = notificationEntries.size();
    const auto& page = answer.data.data;
    notificationEntries.insert(notificationEntries.end(), page.begin(), page.end());
    if (answer.data.paginationData.totalCount > 0) totalNotifications = answer.data.paginationData.totalCount;
    AddNotificationRows(before, notificationEntries.size());
  }));
}

void UIManager::OnNotificationRecieved(const std::string& notification) { push::OnMenuNotification(notification); }
