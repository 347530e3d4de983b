#pragma once

#include "jobs/statements/StatementFiles.h"
#include "jobs/statements/StatementRow.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corvath::jobs {

// Where a column's cells come from in a StatementRow, and how they show.
struct TextCell {
    std::string StatementRow::*field;
};
// A DD-MM-YYYY text written as a real date.
struct DateCell {
    std::string StatementRow::*field;
};
// Rupees with two decimals.
struct AmountCell {
    Paise StatementRow::*field;
};
// A rate or a percentage, as given.
struct NumberCell {
    std::optional<double> StatementRow::*field;
};
// The row's month, as the first day of the month.
struct MonthCell {};
using CellSource = std::variant<TextCell, DateCell, AmountCell, NumberCell, MonthCell>;

struct StatementColumn {
    std::string_view heading;
    CellSource source;
    double width;
};

// A section's sheet's columns, headed as in the portal's own Excel download,
// with the month first so a year can be filtered.
std::span<const StatementColumn> sectionColumns(StatementKind kind, StatementSection section);

// The section's sheet as the portal's Excel download names it ("B2B-CDNR").
const char* sectionSheetName(StatementSection section);

} // namespace corvath::jobs
