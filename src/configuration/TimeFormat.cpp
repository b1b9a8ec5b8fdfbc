/*
 * Reads date texts into UTC seconds and writes moments as local text. The two short formatters
 * only split and rejoin, without checking the numbers. The parser tries the ISO form, then the US
 * form, and checks the fields before converting them, because timegm and mktime would roll an
 * impossible date over into a valid one. US texts and the local output depend on the device's time
 * zone.
 */
#include "configuration/TimeFormat.h"

#include <cstdio>
#include <ctime>
#include <regex>
#include <vector>

namespace {

// Keeps empty pieces, so the result has at least one element: "" gives one empty part, and two
// separators in a row give an empty part between them.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

namespace TimeFormat {

std::string ConvertTimeTo12HourFormat(const std::string& time) {
  const std::vector<std::string> parts = Split(time, ' ');
  // The AM or PM marker is the third part, so a text without one comes back whole.
  if (parts.size() < 3) return time;
  const std::vector<std::string> clock = Split(parts[1], ':');
  if (clock.size() < 2) return time;
  return clock[0] + ":" + clock[1] + " " + parts[2];
}

std::string CorrectedDateFormat(const std::string& date) {
  if (date.find('-') == std::string::npos) return date;
  const std::vector<std::string> parts = Split(date, '-');
  // Fewer than three parts cannot come from a day-month-year date; join what there is.
  std::string result;
  // The order of the parts is kept and those after the third are dropped: "20-12-2026-x" gives
  // "20/12/2026".
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) result += (i ? "/" : "") + parts[i];
  return result;
}

namespace {
bool ValidDate(int y, int mo, int d, int h, int mi, int se) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table below. Second 60 is let through as a leap
  // second.
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60)
    return false;
  // 2028 and 2000 are leap years, 2100 is not.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[mo - 1] + (mo == 2 && leap ? 1 : 0);
}
std::tm Fields(int y, int mo, int d, int h, int mi, int se) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = se;
  // Negative lets mktime work out whether daylight saving applies on that date.
  t.tm_isdst = -1;
  return t;
}
}  // namespace

std::optional<std::int64_t> ParseDateTime(const std::string& text) {
  static const std::regex iso(
      R"(^\s*(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?\s*(Z|[+-]\d{2}:?\d{2})?\s*$)",
      std::regex::icase);
  static const std::regex us(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*(AM|PM)?\s*$)",
                             std::regex::icase);
  // Spaces and fraction digits have no limit in the patterns, so the length is capped before they
  // run.
  if (text.size() > 64) return std::nullopt;
  std::smatch m;
  // A group left out, such as the seconds, counts as 0. The groups read hold at most four digits,
  // so stoi cannot overflow.
  auto num = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  if (std::regex_match(text, m, iso)) {
    const int y = num(1), mo = num(2), d = num(3), h = num(4), mi = num(5), se = num(6);
    if (!ValidDate(y, mo, d, h, mi, se)) return std::nullopt;
    std::tm t = Fields(y, mo, d, h, mi, se);
    std::int64_t utc = timegm(&t);
    const std::string zone = m[7].matched ? m[7].str() : "Z";
    if (zone != "Z" && zone != "z") {
      const std::string digits = zone.substr(1);
      const int zh = std::stoi(digits.substr(0, 2));
      // The last two digits are the minutes with or without a colon: "03:00" and "0300" read
      // alike.
      const int zm = std::stoi(digits.substr(digits.size() - 2));
      if (zh > 23 || zm > 59) return std::nullopt;
      const int offset = (zh * 60 + zm) * 60;
      // A zone ahead of UTC is subtracted: 08:00 at +03:00 takes off 10800 seconds and gives 05:00
      // UTC.
      utc += zone[0] == '+' ? -offset : offset;
    }
    return utc;
  }
  if (std::regex_match(text, m, us)) {
    int h = num(4);
    const int mo = num(1), d = num(2), y = num(3), mi = num(5), se = num(6);
    if (m[7].matched) {
      if (h < 1 || h > 12) return std::nullopt;
      const bool pm = m[7].str()[0] == 'P' || m[7].str()[0] == 'p';
      // 12 AM becomes 0, 12 PM stays 12 and 8 PM becomes 20. Without a marker the hour is read as
      // 24-hour time.
      h = h % 12 + (pm ? 12 : 0);
    }
    if (!ValidDate(y, mo, d, h, mi, se)) return std::nullopt;
    std::tm t = Fields(y, mo, d, h, mi, se);
    const std::time_t local = std::mktime(&t);
    if (local == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(local);
  }
  return std::nullopt;
}

LocalDateTime ToLocal(std::int64_t utcSeconds, std::int64_t nowUtc) {
  const std::time_t at = static_cast<std::time_t>(utcSeconds);
  const std::time_t now = static_cast<std::time_t>(nowUtc);
  std::tm t{}, n{};
  localtime_r(&at, &t);
  localtime_r(&now, &n);
  LocalDateTime out;
  char buf[64];
  // Hours 0 and 12 both show as 12, and 15 shows as 3.
  const int h12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d:%02d %s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, h12,
                t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
  out.usText = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.tm_hour, t.tm_min);
  out.clock24 = buf;
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  out.date = buf;
  // Compares calendar days, not elapsed time: 23:50 and 00:10 the next morning are different days.
  out.today = t.tm_year == n.tm_year && t.tm_yday == n.tm_yday;
  return out;
}

}  // namespace TimeFormat
