#pragma once
// The two formatters of tournament dates and times.
#include <string>

namespace TimeFormat {

// "12/20/2026 3:05:07 PM" gives "3:05 PM". A text of another shape is returned unchanged.
std::string ConvertTimeTo12HourFormat(const std::string& time);

// "20-12-2026" gives "20/12/2026"; a text without "-" is returned unchanged.
std::string CorrectedDateFormat(const std::string& date);

}  // namespace TimeFormat
