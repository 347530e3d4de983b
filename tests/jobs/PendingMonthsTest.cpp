// The month list a GSTR run starts from and its progress share.
#include "jobs/runs/PendingMonths.h"
#include "jobs/Periods.h"
#include "tests/support/RecordingStatus.h"

#include <gtest/gtest.h>

namespace corvath::jobs {
namespace {

// Takes the list by value, so emptying it here leaves the caller's copy whole. The result shows
// the order in which a run would meet the months.
std::vector<std::string> drain(PendingMonths months) {
    std::vector<std::string> out;
    for (; !months.empty(); months.removeFront()) {
        out.push_back(months.front());
    }
    return out;
}

TEST(PendingMonths, AWholeYearInTheRunsOrderOrTheOneMonthAsTheLoginFileHoldsIt) {
    JobRequest year{"gstr3b", "2023-24", std::nullopt};
    EXPECT_EQ(drain(PendingMonths(year, calendarMonths)),
              std::vector<std::string>(calendarMonths.begin(), calendarMonths.end()));
    EXPECT_EQ(drain(PendingMonths(year, financialYearMonths)).front(), "April");
    // Twelve months share 80 points, so one is worth 80/12, kept as a fraction.
    EXPECT_EQ(PendingMonths(year, calendarMonths).pointsAvailable(), Fraction(80, 12));

    // An empty period is no month.
    JobRequest empty{"gstr1", "2023-24", std::string()};
    EXPECT_EQ(PendingMonths(empty, financialYearMonths).size(), 12u);

    // The month comes back as "march", not as the "March" of the month table, and being alone it
    // carries all 80 points.
    JobRequest one{"gstr1", "2023-24", std::string("march")};
    EXPECT_EQ(drain(PendingMonths(one, financialYearMonths)), std::vector<std::string>{"march"});
    EXPECT_EQ(PendingMonths(one, financialYearMonths).pointsAvailable(), Fraction(80));

    // Twelve shares make exactly the run's 80, which 80.0 / 12 summed in
    // doubles does not.
    Fraction total;
    for (int i = 0; i < 12; ++i) {
        total = total + PendingMonths(year, calendarMonths).pointsAvailable();
    }
    EXPECT_EQ(total, Fraction(80));
}

// An abbreviation is refused. The same message goes out first as a processing event and then as a
// debug one, before the PeriodError reaches the caller.
TEST(PendingMonths, ALoginMonthThatIsNoMonthNameIsReportedWithItsText) {
    testing::RecordingStatus status;
    CancelToken cancel;
    RunContext context;
    context.status = &status;
    context.cancel = &cancel;
    context.request = {"gstr3b", "2023-24", std::string("mar")};
    EXPECT_THROW(checkLoginMonth(context), PeriodError);
    const std::string message = "The month \"mar\" in the login file is not a month name.";
    EXPECT_EQ(status.events(),
              (std::vector<std::string>{"processing: " + message, "debug: " + message}));

    // No period and an empty one both mean the whole year, so they pass like a month name in any
    // letter case.
    for (const auto& fine :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("MARCH"), std::optional<std::string>("june")}) {
        context.request.period = fine;
        EXPECT_NO_THROW(checkLoginMonth(context));
    }
}

} // namespace
} // namespace corvath::jobs
