#pragma once
// The e-mail and password rules of the account forms.
#include <string>

struct RegexUtil {
  static const char* const EmailRegex;
  static const char* const PasswordRegex;

  // True only when the whole text matches: a trailing line break, which \Z and $ would
  // let through, makes the text fail.
  static bool IsEmail(const std::string& email);
  static bool IsPassword(const std::string& password);
};
