/*
 * Checks the small pieces of text and arithmetic the operator sees: log lines, window titles, the
 * window's size and position, and progress shares that must add up exactly. The functions for
 * titles and geometry are called with plain values, and the log writes into a string, so no window
 * or file is needed.
 */
#include "app/DebugLog.h"
#include "app/WindowLayout.h"
#include "jobs/Fraction.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using namespace corvath;

namespace {

TEST(DebugLog, LineCarriesLocalTimeWithMillisecondsLevelAndMessage) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 3;
    // Lets mktime find out whether summer time applies. The line is written in local time as well,
    // so the expected text holds in any time zone.
    local.tm_isdst = -1;
    const auto when =
        std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
    EXPECT_EQ(DebugLog::formatLine(when, "Corvath Version=27.10.24"),
              "[2024-01-05 09:07:03,042] [DEBUG] - Corvath Version=27.10.24");
}

TEST(DebugLog, LinesFromManyThreadsStayWhole) {
    std::ostringstream out;
    DebugLog log(out);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.debug("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(out.str());
    // regex_match needs the whole line to fit, so two messages mixed into one line fail.
    const std::regex shape(
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}\] \[DEBUG\] - thread \d line \d+)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_TRUE(std::regex_match(line, shape)) << line;
    // Four threads with 200 lines each. A lost line shows only here.
    EXPECT_EQ(count, 800);
}

// The type must match exactly: GSTR1 in capitals, an unknown type, an empty one and none at all
// get the general title.
TEST(WindowTitle, FollowsTheModuleType) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"gstr1", "GST - 1 PDF"},   {"gstr2a", "GST - 2A PDF"}, {"gstr2b", "GST - 2B PDF"},
        {"gstr3b", "GST - 3B PDF"}, {"gstr9", "GST - 9 PDF"},   {"drc3", "DRC-3 PDF"},
        {"cmp08", "GST - PDF"},     {"", "GST - PDF"},          {std::nullopt, "GST - PDF"},
        {"GSTR1", "GST - PDF"}};
    for (const auto& [moduleType, title] : cases)
        EXPECT_EQ(windowTitleFor(moduleType), title) << moduleType.value_or("<none>");
}

TEST(WindowGeometry, CentresAndCutsHalfPixelsTowardZero) {
    EXPECT_EQ(centredGeometry(1920, 1080).text(), "600x370+660+355");
    EXPECT_EQ(centredGeometry(1366, 768).text(), "600x370+383+199");
    // 1365 - 600 leaves 765, and half of that, 382.5, is cut to 382.
    EXPECT_EQ(centredGeometry(1365, 768).left, 382);
    EXPECT_EQ(centredGeometry(1366, 769).top, 199);
    // A screen smaller than the window: negative offsets are cut toward zero too.
    EXPECT_EQ(centredGeometry(599, 369).text(), "600x370+0+0");
    // Both differences are -3, and half of that is cut to -1, where rounding down would give -2.
    // The plus sign stays in front of a negative offset.
    EXPECT_EQ(centredGeometry(597, 367).text(), "600x370+-1+-1");
}

// Each share is 80/12, or 20/3, which has no exact binary form, so sums of doubles could miss 100.
TEST(Fraction, TwelveMonthlySharesOfEightyEndExactlyAtOneHundred) {
    Fraction total = 20;
    for (int month = 0; month < 12; ++month)
        total = total + Fraction(80, 12);
    EXPECT_EQ(total, Fraction(100));
    EXPECT_EQ(total.whole(), 100);

    // Uneven splits like a DRC-03 quarter: 20 over 3 cases, one of them with 7 documents.
    Fraction quarter;
    // Two whole cases make 40/3, and seven documents of 20/21 each add the last 20/3.
    quarter = quarter + Fraction(20) / 3 + Fraction(20) / 3;
    for (int document = 0; document < 7; ++document)
        quarter = quarter + Fraction(20) / 3 / 7;
    EXPECT_EQ(quarter, Fraction(20));
}

} // namespace
