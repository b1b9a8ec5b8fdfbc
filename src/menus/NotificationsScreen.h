#pragma once
// The notifications screen: pages of ten by offset on a recycling list, rows over five
// backgrounds, refreshed by its button and by pushes.
//
// Pages: the next one is asked only while its offset is below the backend's total (a
// total that is a multiple of ten asks for no empty page), one page at a time, and the
// offset moves on only when the page has arrived, so a page that failed is asked again at
// the next pull instead of being skipped.
#include <vector>

#include "backend/response/notification.h"
#include "engine/RecyclingList.h"
#include "menus/Screen.h"
#include "menus/UIGroupName.h"

namespace menus {

class NotificationsScreen final : public Screen {
 public:
  explicit NotificationsScreen(UIManager& ui) : Screen(ui, UIGroupName::Notifications) {}
  Bound<engine::RecyclingList> list{*this, "notificationScroll", engine::WidgetKind::ScrollRect};
  Bound<engine::Node> noNotifications{*this, "noNotifications"};
  Bound<engine::Button> refresh{*this, "refresh"}, back{*this, "back"};

  void Wire() override;
  // Leaving the screen, however, ends a push's request to open it at the next menu load.
  void OnExit() override;

  // Asks for the first page and shows the screen with it.
  void Load();
  std::vector<halvorn::api::response::NotificationData> entries;
  int offset = 0;
  int total = 0;

 private:
  void Fill(int index, engine::Node& row);
  // The next page, after the rows shown.
  void Pull();
  // The page on its way (its offset), or -1.
  int pageInFlight_ = -1;
};

}  // namespace menus
