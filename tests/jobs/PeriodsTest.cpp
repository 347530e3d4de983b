// Month names, return periods, the month-has-begun test and the file check
// on prepared folders.
#include "jobs/Periods.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

namespace corvath::testing {
namespace {

using jobs::PeriodError;

// A text that is no month name gives nullopt, not an exception. Blanks around a name are not
// trimmed, and month numbers are not accepted as names.
TEST(PeriodsTest, MonthNamesInAnyLetterCaseButNoAbbreviations) {
    EXPECT_EQ(jobs::monthNumber("MARCH"), 3);
    EXPECT_EQ(jobs::monthNumber("march"), 3);
    EXPECT_EQ(jobs::monthNumber("March"), 3);
    EXPECT_EQ(jobs::monthNumber("january"), 1);
    EXPECT_EQ(jobs::monthNumber("December"), 12);
    for (const std::string refused : {"Mar", "", " March", "March ", "Marc", "13", "Annual"})
        EXPECT_EQ(jobs::monthNumber(refused), std::nullopt) << "\"" << refused << "\"";

    // The two orders hold the same twelve names; the financial year starts in April.
    EXPECT_EQ(jobs::financialYearMonths.front(), "April");
    EXPECT_EQ(jobs::financialYearMonths.back(), "March");
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(jobs::monthNumber(jobs::calendarMonths[i]), static_cast<int>(i) + 1);
    // Index 0 gives 4 for April, index 8 gives 12 for December, and index 9 wraps round to 1 for
    // January.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(jobs::monthNumber(jobs::financialYearMonths[i]), (i + 3) % 12 + 1);
}

// A financial year runs from April to March, so April to December take its first year and January
// to March the one after. January of "2023-24" is therefore "012024". The long form "2023-2024"
// must give the same periods.
TEST(PeriodsTest, ReturnPeriodTakesTheCalendarYearOfTheMonth) {
    struct Case {
        std::string year, month, period;
    };
    const Case cases[] = {
        {"2023-24", "April", "042023"},     {"2023-24", "December", "122023"},
        {"2023-24", "January", "012024"},   {"2023-24", "March", "032024"},
        {"2023-2024", "April", "042023"},   {"2023-2024", "December", "122023"},
        {"2023-2024", "January", "012024"}, {"2023-2024", "MARCH", "032024"},
        {"2024-25", "february", "022025"},  {"2024-25", "September", "092024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobs::getPeriodInfo(c.year, c.month), c.period) << c.year << " " << c.month;
}

// Both functions have to refuse the same input, so neither can go on with a period the other would
// reject. Either half of the year may be the bad one: "20x3-24" fails in the first and "2023-2x"
// in the second.
TEST(PeriodsTest, NoMonthNameOrNoUsableYearIsAPeriodError) {
    const std::pair<std::string, std::string> refused[] = {
        {"2023-24", "Mar"}, {"2023-24", ""},      {"2023-24", "Annual"}, {"", "April"},
        {"", "January"},    {"20x3-24", "April"}, {"2023-2x", "March"},  {"23-24", "April"},
    };
    for (const auto& [year, month] : refused) {
        EXPECT_THROW(jobs::getPeriodInfo(year, month), PeriodError) << year << " " << month;
        EXPECT_THROW(jobs::verify_date(year, month), PeriodError) << year << " " << month;
    }
}

// A zone far from UTC, so a month start taken in UTC instead of local time
// shows up as a wrong answer in the hours between the two midnights.
class VerifyDateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sign in a POSIX TZ value counts westward, so "IST-5:30" lies five and a half hours
        // ahead of UTC. The C library takes the new value up at the tzset call.
        zone_.emplace().set("TZ", "IST-5:30");
        ::tzset();
    }
    void TearDown() override {
        // The old TZ value has to be back before tzset runs, or the library would read the test's
        // zone again and later tests would compute local times in it.
        zone_.reset();
        ::tzset();
    }
    // Turns a local wall-clock time into a time point. mktime reads its fields in the zone SetUp
    // has put in place, so this is meant to be called inside a test body.
    static std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour,
                                                           int minute, int second) {
        std::tm time{};
        // std::tm counts years from 1900 and months from 0, so January 2024 is stored as 124 and
        // 0.
        time.tm_year = year - 1900;
        time.tm_mon = month - 1;
        time.tm_mday = day;
        time.tm_hour = hour;
        time.tm_min = minute;
        time.tm_sec = second;
        // A negative value lets mktime work out whether daylight saving time applies.
        time.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&time));
    }

  private:
    // Reset in TearDown, so the zone that comes back is read again there.
    std::optional<ScopedEnvironment> zone_;
};

// The first midnight itself still counts as not begun, and one second later the month has begun. A
// month start taken in UTC would fall at 05:30 local time and wrongly refuse 03:00.
TEST_F(VerifyDateTest, MonthHasBegunStrictlyAfterItsFirstLocalMidnight) {
    const auto midnight = localTime(2024, 1, 1, 0, 0, 0);
    EXPECT_FALSE(jobs::verify_date("2023-24", "January", midnight));
    EXPECT_TRUE(jobs::verify_date("2023-24", "January", midnight + std::chrono::seconds(1)));
    // 03:00 on 1 January here is still 31 December in UTC.
    EXPECT_TRUE(jobs::verify_date("2023-24", "january", localTime(2024, 1, 1, 3, 0, 0)));
    EXPECT_FALSE(jobs::verify_date("2023-24", "January", localTime(2023, 12, 31, 23, 59, 59)));
}

// On 15 November 2023, April to November have begun, though November is not over, while December
// and the three months of 2024 have not.
TEST_F(VerifyDateTest, InTheRunningYearEveryLaterMonthHasNotBegun) {
    const auto now = localTime(2023, 11, 15, 12, 0, 0);
    for (const auto& month : jobs::financialYearMonths) {
        // Comparing the month number alone is enough here, because the months numbered 1 to 3
        // belong to 2024 and lie in the future.
        const bool begun = jobs::monthNumber(month) >= 4 && jobs::monthNumber(month) <= 11;
        EXPECT_EQ(jobs::verify_date("2023-24", month, now), begun) << month;
        EXPECT_EQ(jobs::verify_date("2023-2024", month, now), begun) << month;
    }
    EXPECT_TRUE(jobs::verify_date("2022-23", "March", now));
}

// The file check on folders laid out as a finished or unfinished download
// leaves them.
class FileCheckTest : public ::testing::Test {
  protected:
    // Only sets paths and never creates a folder, so a test starts with nothing on disk until it
    // calls put(). The context points at this fixture's own status recorder, which is declared
    // before it and so outlives it.
    FileCheckTest() {
        context.request.financial_year = "2023-24";
        context.folders.gstr1 = dataFolder() / "GSTR1_PDF";
        context.folders.gstr3b = dataFolder() / "GSTR3B_PDF";
        context.status = &status;
    }
    // A folder below the temporary one, so a test can delete it or check that it was never made
    // while the temporary root stays.
    std::filesystem::path dataFolder() const { return data.path() / "Torvane"; }
    // Makes the missing parent folders first. Empty content leaves a file of zero bytes, and a
    // path that goes on below a ".pdf" name makes a folder of that name.
    void put(const std::string& relative, const std::string& content = "%PDF-1.4 ...") {
        const auto path = dataFolder() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    TempDir data;
    RecordingStatus status;
    jobs::RunContext context;
};

// Chromium reserves the final name with an empty file and renames its
// ".crdownload" over it once the last byte is in: bytes under the final name
// are a whole download, whatever copy is in flight beside it, and an empty
// final name never counts.
TEST_F(FileCheckTest, ExpectedFileCountsOnlyWhenItHoldsBytes) {
    // One folder layout and the answer expected for it. With isSub set, a GSTR1 search looks for a
    // file named IFF but still in the GSTR1 folder, so neither a GSTR1 file there nor an IFF file
    // in a folder of its own counts.
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files; // path, content
        std::string type;
        std::string month;
        bool isSub;
        bool found;
    };
    const std::string pdf = "%PDF-1.4 ...";
    const Case cases[] = {
        {"no folder at all", {}, "GSTR3B", "January", false, false},
        {"left by an earlier run",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", pdf}},
         "GSTR3B",
         "january",
         false,
         true},
        {"empty file of an earlier run, nothing in flight",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", ""}},
         "GSTR3B",
         "January",
         false,
         false},
        {"another month only",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_022024.pdf", pdf}},
         "GSTR3B",
         "January",
         false,
         false},
        {"sub-type name in the return type's folder",
         {{"GSTR1_PDF/IFF_27AAAAA0000A1Z5_042023.pdf", pdf}},
         "GSTR1",
         "APRIL",
         true,
         true},
        {"sub-type wanted, plain name there",
         {{"GSTR1_PDF/GSTR1_27AAAAA0000A1Z5_042023.pdf", pdf}},
         "GSTR1",
         "April",
         true,
         false},
        {"sub-type name in its own folder",
         {{"IFF_PDF/IFF_27AAAAA0000A1Z5_042023.pdf", pdf}},
         "GSTR1",
         "April",
         true,
         false},
        {"a folder under the name",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf/x", pdf}},
         "GSTR3B",
         "January",
         false,
         false},
        {"placeholder beside its own partial file",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", ""},
          {"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf.crdownload", "%PDF"}},
         "GSTR3B",
         "January",
         false,
         false},
        {"bytes beside a later copy's partial file",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", pdf},
          {"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf.crdownload", "%PDF"}},
         "GSTR3B",
         "January",
         false,
         true},
        {"placeholder while the download still has no name",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", ""},
          {"GSTR3B_PDF/Unconfirmed 123456.crdownload", "%PDF"}},
         "GSTR3B",
         "January",
         false,
         false},
        {"placeholder beside a browser temporary",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", ""},
          {"GSTR3B_PDF/.com.google.Chrome.a1B2c3", "%PDF"}},
         "GSTR3B",
         "January",
         false,
         false},
        {"finished file beside a stale unnamed partial",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", pdf},
          {"GSTR3B_PDF/Unconfirmed 654321.crdownload", "%PDF"}},
         "GSTR3B",
         "January",
         false,
         true},
        {"another month's partial file",
         {{"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_012024.pdf", pdf},
          {"GSTR3B_PDF/GSTR3B_27AAAAA0000A1Z5_022024.pdf.crdownload", "%PDF"}},
         "GSTR3B",
         "January",
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case would otherwise still lie there and could satisfy this one.
        std::filesystem::remove_all(dataFolder());
        for (const auto& [path, content] : c.files)
            put(path, content);
        // The year is 2023-24 throughout, so January looks for a name ending in "012024.pdf" and
        // April for one ending in "042023.pdf".
        EXPECT_EQ(jobs::findFile(context, c.type, "27AAAAA0000A1Z5", c.month, c.isSub), c.found);
    }
}

// A search in folders that do not exist answers false without an error. March with the sub-type
// flag gives the IFF name with 032024, and the path is logged even though nothing is found.
TEST_F(FileCheckTest, LogsTheFullPathItLooksForAndChangesNothing) {
    EXPECT_FALSE(jobs::findFile(context, "GSTR1", "27AAAAA0000A1Z5", "March", true));
    const auto expected = dataFolder() / "GSTR1_PDF" / "IFF_27AAAAA0000A1Z5_032024.pdf";
    EXPECT_EQ(status.texts("debug"),
              (std::vector<std::string>{"searching for file " + expected.string()}));
    EXPECT_FALSE(std::filesystem::exists(dataFolder()));
}

// The GSTIN becomes part of the file name, so a separator in it could point the search at another
// folder. Such a value, a blank inside it or an empty one must throw, since a plain false would
// read as "not downloaded yet".
TEST_F(FileCheckTest, GstinThatCouldLeaveTheFolderOrNoGstinIsRefused) {
    // A real file under the name that the second GSTIN below ends in, once "_012024.pdf" is added.
    put("GSTR3B_PDF/GSTR3B_x_012024.pdf");
    for (const std::string gstin : {"", "../GSTR3B_PDF/GSTR3B_x", "a/b", "27AAA A0000A1Z5"})
        EXPECT_THROW(jobs::findFile(context, "GSTR3B", gstin, "January"), PeriodError) << gstin;
    // The GSTIN is well formed here, so the abbreviated month alone causes the refusal.
    EXPECT_THROW(jobs::findFile(context, "GSTR3B", "27AAAAA0000A1Z5", "Jan"), PeriodError);
}

} // namespace
} // namespace corvath::testing
