#pragma once

#include "jobs/Fraction.h"
#include "jobs/RunContext.h"

#include <nlohmann/json.hpp>

#include <array>
#include <deque>
#include <optional>
#include <string>

namespace corvath::jobs {

// toBeFiled of a GSTR run: the months still to be dealt with, worked from the
// front. A month leaves only through removeFront(), and the run adds
// pointsAvailable exactly once when it does, so a whole run adds 80. A month
// whose file did not come stays at the front (visitAgainLater).
class PendingMonths {
  public:
    // The login file's one month as it holds it, else the whole list in
    // `order`. An empty period text counts as none.
    PendingMonths(const JobRequest& request, const std::array<std::string, 12>& order);

    bool empty() const { return months_.empty(); }
    const std::string& front() const { return months_.front().name; }
    void removeFront() { months_.pop_front(); }
    // The front month's file did not come on this visit of its return page.
    // The month stays at the front, so the run's next round visits its
    // return page again; returns how many visits it has had without its file.
    int visitAgainLater() { return ++months_.front().visitsWithoutFile; }
    std::size_t size() const { return months_.size(); }

    // One month's share of the run's 80 points, fixed at the start.
    Fraction pointsAvailable() const { return pointsAvailable_; }

  private:
    struct Month {
        std::string name;
        int visitsWithoutFile = 0;
    };
    std::deque<Month> months_;
    Fraction pointsAvailable_;
};

// The run's share of the progress bar.
inline constexpr int runProgressBudget = 80;

// A login-file month that is no English month name would only fail deep in
// the first month's work with a bare trace. Say so in the status line and
// the log, with the text as the file holds it, then throw PeriodError so the
// run ends as any unhandled failure does.
void checkLoginMonth(const RunContext& context);

// "<financial year> - <month>" for periodLabel.
std::string periodLabelText(const RunContext& context, const std::string& month);

// What both runs do first with the month at the front: its period line, the
// month dropped with its share when it has not begun, else the dashboard
// searched for it and the portal's user records of its role status. No value
// when the month was dropped.
std::optional<nlohmann::ordered_json> openFrontMonth(const RunContext& context,
                                                     PendingMonths& toBeFiled);

} // namespace corvath::jobs
