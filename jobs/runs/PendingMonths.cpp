/*
 * Builds the list of months a run works through and takes the front one as far as the portal's
 * user records. checkLoginMonth has to run before the months are worked, since the constructor
 * takes the login file's month unchecked. openFrontMonth removes the front month only when it has
 * not begun; otherwise removing it is left to the caller.
 */
#include "jobs/runs/PendingMonths.h"

#include "jobs/Periods.h"
#include "jobs/navigation/Dashboards.h"
#include "portal/API.h"

namespace corvath::jobs {

namespace {

bool namesOneMonth(const JobRequest& request) {
    return request.period && !request.period->empty();
}

} // namespace

PendingMonths::PendingMonths(const JobRequest& request, const std::array<std::string, 12>& order) {
    if (namesOneMonth(request)) {
        months_.push_back({*request.period});
    } else {
        for (const auto& month : order)
            months_.push_back({month});
    }
    // Twelve months get 80/12 each and a single month the full 80; the list is never empty here,
    // so the divisor is at least 1.
    pointsAvailable_ = Fraction(runProgressBudget, static_cast<std::int64_t>(months_.size()));
}

void checkLoginMonth(const RunContext& context) {
    const JobRequest& request = context.request;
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

std::optional<nlohmann::ordered_json> openFrontMonth(const RunContext& context,
                                                     PendingMonths& toBeFiled) {
    const std::string month = toBeFiled.front();
    const std::string financial_year = context.request.financial_year.value_or("");
    context.status->period(periodLabelText(context, month));
    if (!verify_date(financial_year, month)) {
        // The share is added here too, so a caller that gets no value must not drop the month
        // again, or it would lose the next one.
        toBeFiled.removeFront();
        context.status->addProgress(toBeFiled.pointsAvailable());
        return std::nullopt;
    }
    selectFileReturn(context, "NT", month);
    const auto returnPeriod = context.api->getReturnPeriod(financial_year, month);
    return context.api->getRoleStatus(portal::API::asParam(returnPeriod));
}

} // namespace corvath::jobs
