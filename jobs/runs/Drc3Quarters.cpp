#include "jobs/runs/Drc3Quarters.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace corvath::jobs {

namespace {

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The year as the operator wrote it, quoted, with nothing in it that could
// break the status line or the log.
std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::array<SearchQuarter, 4> drc3SearchQuarters(const std::optional<std::string>& financial_year) {
    if (!financial_year || financial_year->empty()) {
        throw FinancialYearError("The login file gives no financial year, so the DRC-03 cases "
                                 "cannot be searched. Write it as 2023-24.");
    }
    const std::string& year = *financial_year;
    const auto notAYear = [&] {
        return FinancialYearError("The financial year " + quoted(year) +
                                  " of the login file is not of the form 2023-24, so the DRC-03 "
                                  "cases cannot be searched.");
    };
    const auto dash = year.find('-');
    if (dash == std::string::npos) {
        throw notAYear();
    }
    const std::string yr1 = year.substr(0, dash);
    const auto nextDash = year.find('-', dash + 1);
    const std::string second = year.substr(
        dash + 1, nextDash == std::string::npos ? std::string::npos : nextDash - dash - 1);
    // "2023-24" and "2023-2024" name the same year; anything else would send
    // the portal dates that are no dates.
    if (nextDash != std::string::npos || yr1.size() != 4 || !allDigits(yr1) || !allDigits(second) ||
        (second.size() != 2 && second.size() != 4)) {
        throw notAYear();
    }
    const std::string yr2 = second.size() == 2 ? "20" + second : second;
    if (std::stoi(yr2) != std::stoi(yr1) + 1) {
        throw notAYear();
    }
    // "2023-2024" is reported as "2023-24", like the list's own years.
    const std::string named = yr1 + "-" + yr2.substr(2);
    return {{
        {"01/04/" + yr1, "30/06/" + yr1, "Q1 " + named},
        {"01/07/" + yr1, "30/09/" + yr1, "Q2 " + named},
        {"01/10/" + yr1, "31/12/" + yr1, "Q3 " + named},
        {"01/01/" + yr2, "31/03/" + yr2, "Q4 " + named},
    }};
}

} // namespace corvath::jobs
