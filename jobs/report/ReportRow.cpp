/*
 * Maps each period status to the words the report shows for it, by using the enumeration's value
 * as an index into a table.
 */
#include "jobs/report/ReportRow.h"

#include <array>
#include <cstddef>

namespace corvath::jobs {

namespace {

// In the enumeration's order.
constexpr std::array<const char*, 9> kStatusWords = {
    "downloaded",  "already there",         "not filed", "not begun", "no return for the period",
    "not arrived", "refused by the portal", "failed",    "not run",
};
// Catches a status added without its words as long as NotRun stays last; the order of the words is
// not checked.
static_assert(static_cast<std::size_t>(PeriodStatus::NotRun) + 1 == kStatusWords.size());

} // namespace

const char* statusWords(PeriodStatus status) {
    const auto index = static_cast<std::size_t>(status);
    // A value outside the enumeration reads as "failed" and never indexes past the table.
    return index < kStatusWords.size() ? kStatusWords[index] : "failed";
}

} // namespace corvath::jobs
