#pragma once

#include <string>

namespace corvath::jobs {

enum class StatementKind { Gstr2b, Gstr2a };

// "GSTR2B" or "GSTR2A", as the files' names begin.
const char* statementPrefix(StatementKind kind);

// A month's statement as fetched: GSTR2B_<GSTIN>_<MMYYYY>.json. Throws
// PeriodError for a GSTIN that is not letters and digits or a period that
// is not MMYYYY.
std::string statementMonthFileName(StatementKind kind, const std::string& gstin,
                                   const std::string& period);

// The year's workbook: GSTR2B_<GSTIN>_<YYYY-YY>.xlsx. The year may be given
// as "2023-24" or "2023-2024". Throws PeriodError.
std::string statementYearFileName(StatementKind kind, const std::string& gstin,
                                  const std::string& financialYear);

// "2023-24" for "2023-24" or "2023-2024"; throws PeriodError for anything
// else, a year whose second half does not follow its first included.
std::string shortFinancialYear(const std::string& financialYear);

// The financial year ("2023-24") of a period MMYYYY ("012024"). Throws
// PeriodError.
std::string financialYearOfPeriod(const std::string& period);

// 0 for April to 11 for March: a month's place in its financial year.
// Throws PeriodError.
int placeInFinancialYear(const std::string& period);

} // namespace corvath::jobs
