#pragma once
// The screens of the way in, each a class with its widgets bound once at the scene's load:
// the welcome screen, the guest's name, the e-mail login, the sign-up form and the two
// steps of password recovery around the code overlay (which stays with UIManager).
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

class ResetPasswordScreen final : public Screen {
 public:
  explicit ResetPasswordScreen(UIManager& ui) : Screen(ui, UIGroupName::ResetPassword) {}
  Bound<engine::InputField> newPassword{*this, "newPassword"}, confirmPassword{*this, "confirmPassword"};
  Bound<engine::Button> update{*this, "update"}, back{*this, "back"};
  void Wire() override;
  void UpdatePassword();
};

}  // namespace menus
