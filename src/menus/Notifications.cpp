#include "menus/NotificationsScreen.h"

#include <algorithm>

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
constexpr float kRowHeight = 250;  // every row the same
}  // namespace

namespace menus {

void NotificationsScreen::Wire() {
  OnClick(refresh, [this] { Load(); });
  OnClick(back, [this] {
    HelperUtil::screenToOpen = ScreenToOpen::home;
    ui.ActivatePanel(UIGroupName::Home);
  });
  // The list lives in this screen's scene, so these die with it; they are set once,
  // whatever the number of loads.
  list->onFill = [this](int index, engine::Node& row) { Fill(index, row); };
  list->onHeight = [](int) { return kRowHeight; };
  list->onPull.Add(ui.Owned([this](engine::PullDirection) { Pull(); }));
  // The manager outlives the menu scene: a route left behind by an earlier scene does nothing.
  if (ui.app.push) ui.app.push->routes.setNotificationData = ui.Owned([this] { Load(); });
}

void NotificationsScreen::OnExit() {
  if (HelperUtil::screenToOpen == ScreenToOpen::notification) HelperUtil::screenToOpen = ScreenToOpen::home;
}

void NotificationsScreen::Load() {
  entries.clear();
  offset = 0;
  pageInFlight_ = -1;
  if (!ui.app.rest) return;
  Follow(ui.app.rest->Notifications_Post(0), kWaitShown,
         OnSuccess(ui.Owned([this](const api::NotificationResponse& answer) {
           // The list's own nodes (its rows and its spacer) are recycled, not destroyed.
           list->RecycleAll();
           const auto& page = answer.data.data;
           noNotifications->SetActive(page.empty());
           total = std::max(0, answer.data.paginationData.totalCount);
           entries.assign(page.begin(), page.end());
           offset = 0;
           pageInFlight_ = -1;
           ui.ActivatePanel(Name());
           if (!page.empty()) list->Init(static_cast<int>(entries.size()));
         })));
}

void NotificationsScreen::Fill(int index, engine::Node& row) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  if (auto* text = row.FindByKeyAs<engine::Text>("notificationText"))
    text->text = entries[static_cast<std::size_t>(index)].description;
  if (auto* bg = row.FindByKeyAs<engine::Image>("notificationBackground"); bg && HelperUtil::HasGameLibrary())
    bg->sprite = HelperUtil::GameLibrary().GetSprite(std::to_string(index % 5 + 1) + "_Notification");
}

void NotificationsScreen::Pull() {
  auto* rest = ui.app.rest;
  if (!rest) return;
  // A page still on its way is not asked twice; one that failed can be pulled again.
  if (pageInFlight_ >= 0) return;
  const int next = offset + kPage;
  if (next >= total) return;
  pageInFlight_ = next;
  Follow(rest->Notifications_Post(next), kWaitShown,
         ui.Owned([this, next](RestResult<api::NotificationResponse>& result) {
           // A reload since the request started owns the list now.
           if (pageInFlight_ != next) return;
           pageInFlight_ = -1;
           if (!result) return;
           const api::NotificationResponse& answer = *result;
           offset = next;
           const auto& page = answer.data.data;
           entries.insert(entries.end(), page.begin(), page.end());
           if (answer.data.paginationData.totalCount > 0) total = answer.data.paginationData.totalCount;
           // The page goes after the last entry whichever end was pulled: told as added at
           // the top, the list would show every row under another entry's index.
           list->AppendRows(static_cast<int>(entries.size()), static_cast<int>(page.size()),
                            engine::PullDirection::Bottom);
         }));
}

}  // namespace menus

void UIManager::SetNotificationData() {
  if (notifications) notifications->Load();
}

void UIManager::OnNotificationRecieved(const std::string& notification) {
  if (app.push) app.push->OnMenuNotification(notification);
}
