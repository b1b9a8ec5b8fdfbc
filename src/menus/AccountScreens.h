#pragma once
// The screens of the way in, each a class with its widgets bound once at the scene's load:
// the welcome screen, the guest's name, the e-mail login, the sign-up form and the two
// steps of password recovery around the code overlay (which stays with UIManager).
#include <string>

#include "menus/Screen.h"
#include "menus/UIGroupName.h"

namespace menus {

class WelcomeScreen final : public Screen {
 public:
  explicit WelcomeScreen(UIManager& ui) : Screen(ui, UIGroupName::Welcome) {}
  // The language switch: a button and a highlight per language.
  Bound<engine::Button> english{*this, "english"}, swahili{*this, "swahili"};
  Bound<engine::Image> englishMark{*this, "english"}, swahiliMark{*this, "swahili"};
  Bound<engine::Button> loginWithGoogle{*this, "loginWithGoogle"}, loginWithApple{*this, "loginWithApple"};
  Bound<engine::Button> loginAsGuest{*this, "loginAsGuest"}, loginWithEmail{*this, "loginWithEmail"};
  void Wire() override;
};

class GuestLoginScreen final : public Screen {
 public:
  explicit GuestLoginScreen(UIManager& ui) : Screen(ui, UIGroupName::GuestUserLogin) {}
  Bound<engine::InputField> userName{*this, "userName"};
  Bound<engine::Button> proceed{*this, "proceed"}, back{*this, "back"};
  void Wire() override;
  // Checks the name, then signs in as a guest.
  void Proceed();
};

class LoginScreen final : public Screen {
 public:
  explicit LoginScreen(UIManager& ui) : Screen(ui, UIGroupName::Login) {}
  Bound<engine::InputField> email{*this, "email"}, password{*this, "password"};
  Bound<engine::Button> login{*this, "login"}, forgotPassword{*this, "forgotPassword"};
  Bound<engine::Button> registerButton{*this, "register"}, back{*this, "back"};
  void Wire() override;
  void Login();
};

class SignUpScreen final : public Screen {
 public:
  explicit SignUpScreen(UIManager& ui) : Screen(ui, UIGroupName::SignUp) {}
  Bound<engine::InputField> email{*this, "email"}, password{*this, "password"};
  Bound<engine::InputField> confirmPassword{*this, "confirmPassword"}, referralCode{*this, "referralCode"};
  Bound<engine::Toggle> terms{*this, "terms&Conditions"};
  Bound<engine::Button> signUp{*this, "signUp"}, login{*this, "login"}, back{*this, "back"};
  void Wire() override;
  // The terms are agreed anew on every visit.
  void OnEnter() override;
  void SignUp();
};

class ForgotPasswordScreen final : public Screen {
 public:
  explicit ForgotPasswordScreen(UIManager& ui) : Screen(ui, UIGroupName::ForgotPassword) {}
  Bound<engine::InputField> email{*this, "email"};
  Bound<engine::Button> restore{*this, "restore"}, back{*this, "back"};
  void Wire() override;
  // Asks the backend to mail a code to the address, then opens the code overlay.
  void RequestOtp();
};

// The overlay that takes the mailed code: four one-digit boxes, each over an input field,
// filled as the player types, deletes or pastes the whole code.
class OtpPanel final : public Screen {
 public:
  explicit OtpPanel(UIManager& ui) : Screen(ui, UIGroupName::Other::OtpPanel) {}
  Bound<engine::Node> popup{*this, "otpPopup"};
  Bound<engine::Button> verify{*this, "verify"}, back{*this, "back"};
  Bound<engine::InputField> fields[4]{{*this, "InputField1"}, {*this, "InputField2"}, {*this, "InputField3"},
                                      {*this, "InputField4"}};
  Bound<engine::Text> digits[4]{{*this, "digit1"}, {*this, "digit2"}, {*this, "digit3"}, {*this, "digit4"}};
  void Wire() override;
  // Shown empty (true), or closed.
  void Show(bool open);
  void OnFieldChanged(int index, const std::string& value);
  void Enter(const std::string& value, int index);
  // Sends the code with the address of the recovery, then opens the new password's form.
  void Verify();

 private:
  std::string typed_;
  int next_ = 0;  // the box the next digit goes to
};

class ResetPasswordScreen final : public Screen {
 public:
  explicit ResetPasswordScreen(UIManager& ui) : Screen(ui, UIGroupName::ResetPassword) {}
  Bound<engine::InputField> newPassword{*this, "newPassword"}, confirmPassword{*this, "confirmPassword"};
  Bound<engine::Button> update{*this, "update"}, back{*this, "back"};
  void Wire() override;
  void UpdatePassword();
};

}  // namespace menus
