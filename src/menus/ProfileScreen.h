#pragma once
// The player's own profile as the backend last sent it: picture, badge, names, date of
// birth (its row only when there is one) and country; from here the edit form.
#include "menus/Screen.h"
#include "menus/UIGroupName.h"

namespace halvorn::api::response {
struct UserData;
}

namespace menus {

class ProfileScreen final : public Screen {
 public:
  explicit ProfileScreen(UIManager& ui) : Screen(ui, UIGroupName::Profile) {}
  Bound<engine::Text> fullName{*this, "fullName"}, userName{*this, "userName"};
  Bound<engine::Text> dateOfBirth{*this, "dateOfBirth"}, country{*this, "country"};
  Bound<engine::Node> dobObject{*this, "dobObject"};
  Bound<engine::Image> profileImage{*this, "profileImage"};
  Bound<engine::Button> edit{*this, "edit"}, back{*this, "back"};
  void Wire() override;
  // The texts of a profile record, the name shortened or whole.
  void ShowData(const halvorn::api::response::UserData& data, bool shortenName);
  void ShowPicture(const std::string& image, const std::string& avatar);
};

}  // namespace menus
