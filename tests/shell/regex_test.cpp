#include <gtest/gtest.h>

#include <string>

#include "configuration/RegexUtil.h"

namespace {

TEST(RegexUtil, PatternsAreVerbatim) {
  EXPECT_STREQ(RegexUtil::PasswordRegex, "^(?=.*[A-Z])(?=.*[a-z])(?=.*\\d)(?=.*[#?!@$%&*])[A-Za-z\\d#?!@$%&*]+$");
  EXPECT_STREQ(RegexUtil::EmailRegex,
               "\\A(?:[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*"
               "[a-z0-9])?\\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)\\Z");
}

TEST(RegexUtil, Email) {
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"player@example.com", true},
      {"first.last@example.co.ke", true},  // a dot then lower case in the local part
      {"Amina.juma@mail.example.com", true},  // upper case before the first dot
      {"o'neil+tag@ex-ample.org", true},
      {"amina.Juma@example.com", false},  // upper case after the first dot of the local part
      {"player@Example.com", false},      // upper case in the domain
      {"player@example", false},          // needs a dot in the domain
      {"player@-example.com", false},
      {"player@example-.com", false},
      {"player.@example.com", false},
      {"@example.com", false},
      {"player example@example.com", false},
      {"", false},
      {"player@example.com\n", false},  // \Z alone would accept the trailing line break
      {"player@example.com ", false},
      {std::string("player@exa\0mple.com", 19), false},
      {"pläyer@example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RegexUtil::IsEmail(c.text), c.accepted);
  }
}

TEST(RegexUtil, Password) {
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"Abcdefg1#", true},
      {"Abcdef1#", true},  // eight characters with each kind
      {"aB3?", true},      // the pattern has no length rule; the forms add it
      {"Abc def1#", false},  // a space
      {"Abc-def1#", false},  // a hyphen
      {"abcdefg1#", false},  // no upper case
      {"ABCDEFG1#", false},  // no lower case
      {"Abcdefgh#", false},  // no digit
      {"Abcdefgh1", false},  // no special character
      {"Abcdefg1#\n", false},  // $ alone would accept the trailing line break
      {"", false},
      {"Äbcdefg1#", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RegexUtil::IsPassword(c.text), c.accepted);
  }
}

TEST(RegexUtil, LongHostileInputEndsWithAnAnswer) {
  std::string text(20000, 'a');
  EXPECT_FALSE(RegexUtil::IsEmail(text + "@" + text));
  std::string labels;
  for (int i = 0; i < 2000; ++i) labels += "a-a.";
  EXPECT_FALSE(RegexUtil::IsEmail("x@" + labels + "-"));
  EXPECT_FALSE(RegexUtil::IsPassword(std::string(50000, 'A') + " "));
}

}  // namespace
