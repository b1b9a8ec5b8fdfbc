/*
 * Checks form texts against two PCRE2 patterns. Each check compiles its pattern on the first call,
 * keeps it for the rest of the run and accepts only a match that spans the whole text. A failed
 * compile, allocation or match all come back as false.
 */
#include "configuration/RegexUtil.h"

// Must come before the include: it makes the unsuffixed PCRE2 names mean the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "engine/Log.h"

const char* const RegexUtil::EmailRegex =
    R"re(\A(?:[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)\Z)re";
// Each lookahead demands one character of its kind from the start; the last class then bars all
// others, spaces included. The shortest text that passes has four characters, such as "Aa1!".
const char* const RegexUtil::PasswordRegex = R"re(^(?=.*[A-Z])(?=.*[a-z])(?=.*\d)(?=.*[#?!@$%&*])[A-Za-z\d#?!@$%&*]+$)re";

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* ctx) const { pcre2_match_context_free(ctx); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

class Pattern {
 public:
  explicit Pattern(const char* source) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
    if (!code_) engine::log::Error("a form pattern does not compile; every text will be refused");
    context_.reset(pcre2_match_context_create(nullptr));
    // Bounds the work on hostile input; running out counts as no match.
    if (context_) pcre2_set_match_limit(context_.get(), 1000000);
  }

  bool MatchesWhole(const std::string& text) const {
    if (!code_) return false;
    // Made anew for each call, so the shared pattern itself stays unchanged by matching.
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
    if (!data) return false;
    int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(),
                         context_.get());
    // Negative covers both no match and an exceeded match limit.
    if (rc < 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    return ovector[0] == 0 && ovector[1] == text.size();
  }

 private:
  std::unique_ptr<pcre2_code, CodeDeleter> code_;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
};

}  // namespace

bool RegexUtil::IsEmail(const std::string& email) {
  static const Pattern pattern(EmailRegex);
  return pattern.MatchesWhole(email);
}

bool RegexUtil::IsPassword(const std::string& password) {
  static const Pattern pattern(PasswordRegex);
  return pattern.MatchesWhole(password);
}
