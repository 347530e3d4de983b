#pragma once

#include "jobs/statements/StatementRow.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvath::jobs {

// The four tax heads, summed exactly. A credit note counts against them.
struct TaxHeads {
    Paise integrated;
    Paise central;
    Paise state;
    Paise cess;

    void add(const StatementRow& row);
};

// A month's credit in one section, split by whether the statement makes it
// available. A month without a single row has one line with no section, so
// the year shows it was read.
struct MonthCredit {
    std::string month;
    std::optional<StatementSection> section;
    TaxHeads available;
    TaxHeads notAvailable;
};

// Month by month in the order given, sections in the portal's order.
std::vector<MonthCredit> creditByMonth(const std::vector<const StatementMonth*>& months);

struct SupplierTotals {
    std::string gstin;
    std::string name;
    // Invoices, notes and ISD documents (a document of several rate lines
    // counts once).
    std::size_t documents = 0;
    Paise taxableValue;
    TaxHeads taxes;
};

// Per supplier GSTIN, in the order they first appear; rows without a
// supplier (imports through ICEGATE) have none.
std::vector<SupplierTotals> totalsBySupplier(const std::vector<const StatementMonth*>& months);

} // namespace corvath::jobs
