#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvath::jobs {

// A number as a spreadsheet shows it in a General cell: a whole number as
// its digits ("12345678", never "12345678.0"), any other in the shortest
// text that reads back the same at the 15 digits a spreadsheet keeps, so
// the binary noise of 0.1 + 0.2 shows as 0.3.
std::string shownNumber(double value);

// Whether a number format shows a date or a time: it names days, months,
// years or hours outside its quoted text.
bool isDateFormat(std::string_view formatCode);

// The date serial number (days since the workbook's epoch, a fraction for
// the time of day) in the words of the format, as every computer shows it;
// none when the format shows a time, or anything else this program does
// not write out the way the spreadsheet would.
std::optional<std::string> shownDate(double serial, bool epoch1904, std::string_view formatCode);

// The date serial number as 2023-04-01, with the time of day when it has
// one (2023-04-01 10:30): a text that says which day whatever the computer.
std::string isoDate(double serial, bool epoch1904);

} // namespace corvath::jobs
