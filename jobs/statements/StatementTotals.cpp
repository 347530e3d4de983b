/*
 * Sums statement rows in two ways, by month and section and by supplier. Both walk the months in
 * the order given and add through signedAmount, which turns the sign of rows that reduce credit,
 * so a total can fall below zero.
 */
#include "jobs/statements/StatementTotals.h"

#include <array>
#include <map>
#include <set>
#include <tuple>

namespace corvath::jobs {

namespace {

Paise signedAmount(const StatementRow& row, Paise amount) {
    return row.reducesCredit() ? -amount : amount;
}

} // namespace

void TaxHeads::add(const StatementRow& row) {
    integrated += signedAmount(row, row.integratedTax);
    central += signedAmount(row, row.centralTax);
    state += signedAmount(row, row.stateTax);
    cess += signedAmount(row, row.cess);
}

std::vector<MonthCredit> creditByMonth(const std::vector<const StatementMonth*>& months) {
    std::vector<MonthCredit> credit;
    for (const StatementMonth* month : months) {
        std::map<StatementSection, MonthCredit> bySection;
        for (const StatementRow& row : month->rows) {
            MonthCredit& line = bySection[row.section];
            line.month = month->period;
            line.section = row.section;
            (row.creditAvailable() ? line.available : line.notAvailable).add(row);
        }
        if (bySection.empty())
            credit.push_back(MonthCredit{month->period, std::nullopt, {}, {}});
        // Walks the fixed list rather than the map, so the order of the lines does not hang on the
        // enum's values.
        for (const StatementSection section : allStatementSections)
            if (const auto found = bySection.find(section); found != bySection.end())
                credit.push_back(found->second);
    }
    return credit;
}

std::vector<SupplierTotals> totalsBySupplier(const std::vector<const StatementMonth*>& months) {
    std::vector<SupplierTotals> totals;
    std::map<std::string, std::size_t> supplierAt;
    // A document is its section, month, number and date: the same number
    // may come back in another month as an amendment.
    using Document = std::tuple<StatementSection, std::string, std::string, std::string>;
    std::map<std::string, std::set<Document>> documentsOf;
    for (const StatementMonth* month : months)
        for (const StatementRow& row : month->rows) {
            if (row.supplierGstin.empty())
                continue;
            // The place stored is the size before the push: the third new supplier gets 2 and
            // lands in totals[2]. An index stays right when the vector grows, where a pointer
            // would not.
            const auto [at, isNew] = supplierAt.try_emplace(row.supplierGstin, totals.size());
            if (isNew)
                totals.push_back(SupplierTotals{row.supplierGstin, row.supplierName, 0, {}, {}});
            SupplierTotals& supplier = totals[at->second];
            if (supplier.name.empty())
                supplier.name = row.supplierName;
            // The set takes a document once, so an invoice with two rate lines raises the count by
            // 1, while both lines add to the sums below.
            if (documentsOf[row.supplierGstin]
                    .emplace(row.section, row.month, row.documentNumber, row.documentDate)
                    .second)
                ++supplier.documents;
            supplier.taxableValue += signedAmount(row, row.taxableValue);
            supplier.taxes.add(row);
        }
    return totals;
}

} // namespace corvath::jobs
