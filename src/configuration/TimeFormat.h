#pragma once
// The two formatters of tournament dates and times.
#include <cstdint>
#include <optional>
#include <string>

namespace TimeFormat {

// "12/20/2026 3:05:07 PM" gives "3:05 PM". A text of another shape is returned unchanged.
std::string ConvertTimeTo12HourFormat(const std::string& time);

// "20-12-2026" gives "20/12/2026"; a text without "-" is returned unchanged.
std::string CorrectedDateFormat(const std::string& date);

// A start time as UTC seconds: ISO-8601 ("2026-12-24T05:00:00.000Z", or with an offset
// "+03:00"; without a zone it is UTC) or the US form "12/24/2026 8:00:00 AM" (the
// device's local time). Nothing for any other text or an impossible date.
std::optional<std::int64_t> ParseDateTime(const std::string& text);

// A moment shown in the device's local time: the US form "12/24/2026 8:00:00 AM" (which
// ConvertTimeTo12HourFormat shortens), the date "24/12/2026", and whether that date is
// the local date of `nowUtc`.
struct LocalDateTime {
  std::string usText;
  std::string clock24;  // "23:00": the hour as Swahili writes it, with no AM or PM
  std::string date;
  bool today = false;
};
LocalDateTime ToLocal(std::int64_t utcSeconds, std::int64_t nowUtc);

}  // namespace TimeFormat
