#pragma once

#include "jobs/RunContext.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvath::jobs {

// A text that is not an English full month name, or a financial year whose
// digits cannot give a period. Reaches the run, which ends by the failure policy.
class PeriodError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "April" ... "March", the GSTR-1 run's order and the dashboard's quarters.
extern const std::array<std::string, 12> financialYearMonths;
// "January" ... "December", the GSTR-3B run's order.
extern const std::array<std::string, 12> calendarMonths;

// "2023-24": four digits, a dash, and the next year's last two digits.
bool isFinancialYear(const std::string& year);

// 1 to 12 for a full English month name in any letter case; none otherwise
// ("Mar" is no month name).
std::optional<int> monthNumber(const std::string& month);

// "MMYYYY" of the month in the financial year ("2023-24" or "2023-2024"):
// April..December take the first four characters, January..March the first
// two and the last two. Throws PeriodError.
std::string getPeriodInfo(const std::string& financial_year, const std::string& month);

// True when local midnight at the start of the month's first day is strictly
// earlier than `now`. Throws PeriodError.
bool verify_date(const std::string& financial_year, const std::string& month,
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The download folder's <IFF or gstr_type>_<gstin>_<MMYYYY>.pdf. Throws
// PeriodError for a GSTIN that is not letters and digits, or a month or year
// that gives no period.
std::filesystem::path returnFilePath(const RunContext& context, const std::string& gstr_type,
                                     const std::string& gstin, const std::string& month,
                                     bool is_sub = false);

// True when <IFF or gstr_type>_<gstin>_<MMYYYY>.pdf in the download folder of
// gstr_type (JobFolders::downloadFolderOf) has arrived whole
// (isWholeDownload). Logs "searching for file <path>" first.
bool findFile(const RunContext& context, const std::string& gstr_type, const std::string& gstin,
              const std::string& month, bool is_sub = false);

} // namespace corvath::jobs
