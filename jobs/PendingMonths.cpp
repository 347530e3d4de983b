/*
 * Sets up a run's months from the request: the one it names, or all twelve in the order the caller
 * hands in. The login check uses the same test for a named month, so both agree on what means a
 * whole year.
 */
#include "jobs/PendingMonths.h"

#include "jobs/Periods.h"

namespace corvath::jobs {

namespace {

bool namesOneMonth(const JobRequest& request) {
    return request.period && !request.period->empty();
}

} // namespace

PendingMonths::PendingMonths(const JobRequest& request, const std::array<std::string, 12>& order) {
    if (namesOneMonth(request)) {
        months_.push_back(*request.period);
    } else {
        months_.assign(order.begin(), order.end());
    }
    // months_ holds 1 or 12 entries here, so the divisor is never zero.
    pointsAvailable_ = Fraction(runProgressBudget, static_cast<std::int64_t>(months_.size()));
}

void checkLoginMonth(const RunContext& context) {
    const JobRequest& request = context.request;
    // An absent or empty month passes; "march" passes as number 3, while "mar" throws.
    if (!namesOneMonth(request) || monthNumber(*request.period)) {
        return;
    }
    const std::string message =
        "The month \"" + *request.period + "\" in the login file is not a month name.";
    context.status->processing(message);
    context.status->debug(message);
    throw PeriodError(message);
}

std::string periodLabelText(const RunContext& context, const std::string& month) {
    return context.request.financial_year.value_or("") + " - " + month;
}

} // namespace corvath::jobs
