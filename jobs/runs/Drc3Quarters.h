#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvath::jobs {

// The login file's financial year cannot give the DRC-03 search dates. The
// text is meant for the operator.
class FinancialYearError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One case search: the first and the last day of a quarter, dd/mm/yyyy, and
// the quarter as the report names it ("Q3 2023-24").
struct SearchQuarter {
    std::string firstDay;
    std::string lastDay;
    std::string name;
};

// The four quarters of a financial year such as "2023-24" (also
// "2023-2024"), April to March. Throws FinancialYearError for a missing year
// or one that is not two consecutive years.
std::array<SearchQuarter, 4> drc3SearchQuarters(const std::optional<std::string>& financial_year);

} // namespace corvath::jobs
