// The calendar the pages and the JSON API share: the same financial year
// gives the same periods on the dashboard and in the drop-down, and the case
// search's dates follow the same quarters.
#include "localportal/PortalCalendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace localportal;

// Months 04 to 12 belong to the year written first and 01 to 03 to the one written second, so
// "2023-24" gives 122023 for December but 012024 for January.
TEST(PortalCalendar, AFinancialYearRunsFromAprilToMarchOfTheYearWrittenSecond) {
    struct Case {
        const char* year;
        const char* month;
        std::optional<std::string> period;
    };
    // The second year may have two digits or four. The refused rows each break one rule: a month
    // above 12, a month without its leading zero, a slash for the dash, a three-digit second year,
    // a third part, letters.
    const Case cases[] = {
        {"2023-24", "04", "042023"},        {"2023-24", "12", "122023"},
        {"2023-24", "01", "012024"},        {"2023-2024", "03", "032024"},
        {"2023-24", "13", std::nullopt},    {"2023-24", "4", std::nullopt},
        {"2023/24", "04", std::nullopt},    {"2023-245", "04", std::nullopt},
        {"2023-24-25", "04", std::nullopt}, {"abcd-ef", "04", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.year) + " " + c.month);
        EXPECT_EQ(returnPeriodOf(c.year, c.month), c.period);
    }
}

TEST(PortalCalendar, TheDropDownMonthsAreTheDashboardsPeriods) {
    const auto months = monthsOfFinancialYear("2023-24");
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months.front().month, "April");
    EXPECT_EQ(months.front().value, "042023");
    EXPECT_EQ(months.back().month, "March");
    EXPECT_EQ(months.back().value, "032024");
    // The round trip has to hold for each of the twelve: a period taken from the drop-down leads
    // back to the year it was listed under.
    for (const auto& month : months) {
        EXPECT_TRUE(isReturnPeriod(month.value)) << month.value;
        EXPECT_EQ(financialYearOfPeriod(month.value), "2023-24") << month.value;
    }
    EXPECT_TRUE(monthsOfFinancialYear("2023").empty());
    // January 2000 closes the year that began in April 1999, and its second half is written 00,
    // not 100.
    EXPECT_EQ(financialYearOfPeriod("012000"), "1999-00");
}

TEST(PortalCalendar, ReturnPeriodsAndDatesAreCheckedForShapeAndRange) {
    for (const char* period : {"012024", "122023"})
        EXPECT_TRUE(isReturnPeriod(period)) << period;
    for (const char* period : {"002024", "132024", "12023", "0120245", "01202a", ""})
        EXPECT_FALSE(isReturnPeriod(period)) << period;

    // The date becomes year * 10000 + month * 100 + day, here 20240000 + 300 + 31, so comparing
    // the numbers compares the dates.
    EXPECT_EQ(sortableDate("31/03/2024"), 20240331);
    for (const char* date : {"29/02/2024", "31/12/2023", "30/06/2023"})
        EXPECT_TRUE(isCalendarDate(date)) << date;
    for (const char* date : {"29/02/2023", "31/06/2023", "00/01/2024", "1/1/2024", "01-01-2024"})
        EXPECT_FALSE(isCalendarDate(date)) << date;
}

TEST(PortalCalendar, AQuarterSpanIsTheFirstAndLastDayOfOneQuarter) {
    for (const auto& [from, to] :
         {std::pair{"01/04/2023", "30/06/2023"}, std::pair{"01/07/2023", "30/09/2023"},
          std::pair{"01/10/2023", "31/12/2023"}, std::pair{"01/01/2024", "31/03/2024"}})
        EXPECT_TRUE(isQuarterSpan(from, to)) << from << " " << to;
    // Near misses: the right days in different years, two quarters at once, a start one day late
    // and an end one day early.
    for (const auto& [from, to] :
         {std::pair{"01/04/2023", "30/06/2024"}, std::pair{"01/04/2023", "30/09/2023"},
          std::pair{"02/04/2023", "30/06/2023"}, std::pair{"01/04/2023", "29/06/2023"}})
        EXPECT_FALSE(isQuarterSpan(from, to)) << from << " " << to;

    // Quarters are counted from April, so Q4 is January to March and holds 02, while July already
    // falls in Q2.
    EXPECT_TRUE(quarterHoldsMonth("Q4", "02"));
    EXPECT_FALSE(quarterHoldsMonth("Q1", "07"));
    EXPECT_FALSE(quarterHoldsMonth("Q5", "04"));
}
