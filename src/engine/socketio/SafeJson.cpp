#include "engine/socketio/SafeJson.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <string>

namespace engine {

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

std::optional<nlohmann::json> ParseUntrustedJson(std::string_view text, int maxDepth) {
  if (JsonNestingDepth(text, maxDepth) > maxDepth) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

namespace {

constexpr std::size_t kFail = static_cast<std::size_t>(-1);

std::size_t SkipSpace(std::string_view s, std::size_t pos) {
  while (pos < s.size() && IsJsonSpace(s[pos])) ++pos;
  return pos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `pos`, or -1.
long Hex4(std::string_view s, std::size_t pos) {
  if (s.size() - pos < 4) return -1;
  long v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    int d = HexValue(s[pos + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool InRange(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// One UTF-8 sequence of two to four bytes starting at `pos` (the lead byte is >= 0x80):
// its length, or 0 when it is not a valid sequence (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t Utf8Sequence(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) -> unsigned char {
    return pos + i < s.size() ? static_cast<unsigned char>(s[pos + i]) : 0;
  };
  const unsigned char lead = at(0);
  if (InRange(lead, 0xC2, 0xDF)) return InRange(at(1), 0x80, 0xBF) ? 2 : 0;
  if (lead == 0xE0) return InRange(at(1), 0xA0, 0xBF) && InRange(at(2), 0x80, 0xBF) ? 3 : 0;
  if (InRange(lead, 0xE1, 0xEC) || lead == 0xEE || lead == 0xEF)
    return InRange(at(1), 0x80, 0xBF) && InRange(at(2), 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xED) return InRange(at(1), 0x80, 0x9F) && InRange(at(2), 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xF0)
    return InRange(at(1), 0x90, 0xBF) && InRange(at(2), 0x80, 0xBF) && InRange(at(3), 0x80, 0xBF) ? 4 : 0;
  if (InRange(lead, 0xF1, 0xF3))
    return InRange(at(1), 0x80, 0xBF) && InRange(at(2), 0x80, 0xBF) && InRange(at(3), 0x80, 0xBF) ? 4 : 0;
  if (lead == 0xF4)
    return InRange(at(1), 0x80, 0x8F) && InRange(at(2), 0x80, 0xBF) && InRange(at(3), 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// A string whose opening quote is at `pos`: the position after its closing quote.
std::size_t ScanString(std::string_view s, std::size_t pos) {
  ++pos;
  while (pos < s.size()) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c == '"') return pos + 1;
    if (c < 0x20) return kFail;
    if (c < 0x80 && c != '\\') {
      ++pos;
      continue;
    }
    if (c >= 0x80) {
      std::size_t n = Utf8Sequence(s, pos);
      if (n == 0) return kFail;
      pos += n;
      continue;
    }
    // An escape.
    if (++pos >= s.size()) return kFail;
    switch (s[pos]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        ++pos;
        break;
      case 'u': {
        long cp = Hex4(s, pos + 1);
        if (cp < 0) return kFail;
        pos += 5;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return kFail;  // a low surrogate alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (s.size() - pos < 6 || s[pos] != '\\' || s[pos + 1] != 'u') return kFail;
          long low = Hex4(s, pos + 2);
          if (low < 0xDC00 || low > 0xDFFF) return kFail;
          pos += 6;
        }
        break;
      }
      default:
        return kFail;
    }
  }
  return kFail;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A number at `pos`: the position after it. A value too large for a double is refused,
// as the tree reader refuses it.
std::size_t ScanNumber(std::string_view s, std::size_t pos) {
  const std::size_t start = pos;
  if (s[pos] == '-') ++pos;
  if (pos >= s.size()) return kFail;
  if (s[pos] == '0') {
    ++pos;
  } else if (s[pos] >= '1' && s[pos] <= '9') {
    while (pos < s.size() && IsDigitChar(s[pos])) ++pos;
  } else {
    return kFail;
  }
  bool plainInteger = true;
  if (pos < s.size() && s[pos] == '.') {
    plainInteger = false;
    ++pos;
    if (pos >= s.size() || !IsDigitChar(s[pos])) return kFail;
    while (pos < s.size() && IsDigitChar(s[pos])) ++pos;
  }
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    plainInteger = false;
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    if (pos >= s.size() || !IsDigitChar(s[pos])) return kFail;
    while (pos < s.size() && IsDigitChar(s[pos])) ++pos;
  }
  // Integers of up to 19 digits fit a 64-bit integer; anything else is read as a double
  // and must stay finite.
  if (!plainInteger || pos - start > 19) {
    // The C locale, whatever the program's: the decimal point is always '.'.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::size_t length = pos - start;
    char small[64];
    std::string large;
    const char* token = small;
    if (length < sizeof small) {
      s.copy(small, length, start);
      small[length] = '\0';
    } else {
      large.assign(s.substr(start, length));
      token = large.c_str();
    }
    double value = strtod_l(token, nullptr, cLocale);
    if (!std::isfinite(value)) return kFail;
  }
  return pos;
}

bool Literal(std::string_view s, std::size_t& pos, std::string_view word) {
  if (s.substr(pos, word.size()) != word) return false;
  pos += word.size();
  return true;
}

}  // namespace

JsonScan ScanJsonValue(std::string_view s, std::size_t pos, int maxDepth) {
  JsonScan out;
  // Open containers, innermost last: '[' or '{'. Depth is bounded by maxDepth; the fixed
  // part covers every limit in use without allocating.
  char fixed[128];
  std::string spill;
  char* stack = fixed;
  if (maxDepth > static_cast<int>(sizeof fixed)) {
    spill.resize(static_cast<std::size_t>(maxDepth));
    stack = spill.data();
  }
  int depth = 0;
  pos = SkipSpace(s, pos);
  out.begin = pos;
  auto fail = [&](JsonScan::Result why) {
    out.result = why;
    out.end = pos;
    return out;
  };
  auto key = [&]() -> bool {  // a key and its colon, from `pos`
    pos = SkipSpace(s, pos);
    if (pos >= s.size() || s[pos] != '"') return false;
    pos = ScanString(s, pos);
    if (pos == kFail) return false;
    pos = SkipSpace(s, pos);
    if (pos >= s.size() || s[pos] != ':') return false;
    ++pos;
    return true;
  };
  for (;;) {
    // A value.
    pos = SkipSpace(s, pos);
    if (pos >= s.size()) return fail(JsonScan::Result::Malformed);
    const char c = s[pos];
    if (c == '[' || c == '{') {
      if (depth >= maxDepth) return fail(JsonScan::Result::TooDeep);
      stack[depth++] = c;
      ++pos;
      pos = SkipSpace(s, pos);
      if (pos < s.size() && s[pos] == (c == '[' ? ']' : '}')) {
        --depth;
        ++pos;
      } else {
        if (c == '{' && !key()) return fail(JsonScan::Result::Malformed);
        continue;
      }
    } else if (c == '"') {
      pos = ScanString(s, pos);
    } else if (c == '-' || IsDigitChar(c)) {
      pos = ScanNumber(s, pos);
    } else if (!(Literal(s, pos, "true") || Literal(s, pos, "false") || Literal(s, pos, "null"))) {
      return fail(JsonScan::Result::Malformed);
    }
    if (pos == kFail) {
      pos = s.size();
      return fail(JsonScan::Result::Malformed);
    }
    // After a value: close containers until one continues with a comma.
    for (;;) {
      if (depth == 0) {
        out.result = JsonScan::Result::Ok;
        out.end = pos;
        return out;
      }
      pos = SkipSpace(s, pos);
      if (pos >= s.size()) return fail(JsonScan::Result::Malformed);
      const char open = stack[depth - 1];
      if (s[pos] == ',') {
        ++pos;
        if (open == '{' && !key()) return fail(JsonScan::Result::Malformed);
        break;
      }
      if (s[pos] != (open == '[' ? ']' : '}')) return fail(JsonScan::Result::Malformed);
      --depth;
      ++pos;
    }
  }
}

}  // namespace engine
