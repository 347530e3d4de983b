#pragma once

#include "jobs/RunContext.h"
#include "jobs/StepStalled.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvath::jobs {

// A list's client asked for a year the dashboard's drop-down does not list
// once its years have come (RunPolicy::yearNotOfferedLimit). A stall to the
// steps it passes, so it ends the job at once, in words.
class YearNotOfferedByPortal : public StepStalled {
  public:
    explicit YearNotOfferedByPortal(const std::string& year)
        : StepStalled("the portal offers no year " + year + " for this client") {}
};

// The steps from the welcome page to the return dashboard and through its
// form. Each retries as the portal's pages need (pauses through the context,
// so closing the window ends them); none touches the window.

// Welcome page's return-dashboard button, or with isModule the return page's
// breadcrumb link. Retries every failure, printing "case 2: <text>".
void getReturnDashboard(const RunContext& context, bool isModule = false);
void getAnnualReturnDashboard(const RunContext& context);

// True when the form's second field is labelled exactly "Quarter". Browser
// failures reach the caller.
bool checkQuarterExist(const RunContext& context);
void selectFinancialYear(const RunContext& context);
// Throws RunEnded when the quarter drop-down offers no label for the month.
void selectQuarter(const RunContext& context, const std::string& userType,
                   const std::string& period);
void selectPeriod(const RunContext& context, const std::string& userType, const std::string& month);
// Year, quarter and month chosen, then the search pressed.
void selectFileReturn(const RunContext& context, const std::string& userType,
                      const std::string& period);

// The part of the dashboards a browser failure's text is about, in the
// user's words ("the period field"); none when it names none of them.
std::optional<std::string> dashboardPartIn(std::string_view failureText);

} // namespace corvath::jobs
