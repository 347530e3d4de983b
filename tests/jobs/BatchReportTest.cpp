/*
 * Writes fixed rows through ReportFiles and reads back the two files a list leaves as its report,
 * a workbook and a CSV. The CSV is compared as bytes or split into rows; the workbook goes through
 * a Python script that returns it as JSON, and without that reader the workbook checks are
 * skipped. One set of rows carries awkward text and missing values, the other a small list whose
 * rows arrive out of order, for the sorting and the coloured overview. On Linux a small mount,
 * made read-only or too small, shows that a failed write leaves the earlier pair in place, so
 * those tests first make a good write.
 */
#include "jobs/report/ReportFiles.h"

#include "os/Utf8Path.h"
#include "tests/jobs/PythonScript.h"
#include "tests/support/CsvRows.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#ifdef __linux__
#include "tests/support/SmallMount.h"
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::jobs::batch {
namespace {

using Clock = std::chrono::system_clock;

// Builds the moment from local time, the time the report prints, so the expected texts hold in
// whatever zone the test runs.
Clock::time_point localTimePoint(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: December 2026 is stored as 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime find out whether summer time applies; 0 would move a summer
    // date by an hour in zones that have it.
    local.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&local));
}

const std::string acmeGstin = "27AAAAA0000A1Z5";

// A complete row, one with text that could break a cell, and one with most values missing. A size
// of nullopt must become an empty cell, not 0.
std::vector<ReportRow> sampleRows() {
    return {
        {"Acme", acmeGstin, "gstr1", "2023-24", "April", PeriodStatus::Downloaded,
         "GSTR1_April.pdf", 123456, localTimePoint(2026, 12, 17, 20, 31, 5), "", "", ""},
        // The portal's text, as a reason may carry it: a formula, a comma,
        // quotes and a line break.
        {"Acme", acmeGstin, "gstr3b", "2023-24", "May", PeriodStatus::RefusedByPortal, "",
         std::nullopt, localTimePoint(2026, 12, 17, 20, 32, 0),
         "=HYPERLINK(\"http://x\",\"click\"), says \"no\"\nline two", "", ""},
        // A byte that is not UTF-8 must not break either file.
        {"Beta", "", "", "2023-24", "", PeriodStatus::NotRun, "", std::nullopt,
         localTimePoint(2026, 12, 17, 20, 33, 10), "-1 left \xFF", "", ""},
    };
}

// The second reason starts with @, which a spreadsheet may take for the start of a formula.
std::vector<ClientSummary> sampleClients() {
    return {{"Acme", acmeGstin, "complete", ""},
            {"Beta", "", "credentials refused", "@portal: Invalid"}};
}

// The file opens with the UTF-8 byte order mark, followed by the twelve column names.
const std::string csvHeader = "\xEF\xBB\xBF"
                              "client,GSTIN,job,year,period,status,file,size,time,reason,arn,"
                              "document\r\n";
// The three commas at the end stand for an empty reason, arn and document.
const std::string acmeAprilLine = "Acme,27AAAAA0000A1Z5,gstr1,2023-24,April,downloaded,"
                                  "GSTR1_April.pdf,123456,2026-12-17 20:31:05,,,\r\n";

#ifdef CORVATH_REPORT_READER
// The workbook as openpyxl reads it (see read_report_workbook.py).
nlohmann::json workbookAsRead(const std::filesystem::path& file) {
    // Output that is not valid JSON makes parse throw, which fails the test that asked.
    return nlohmann::json::parse(
        testing::pythonScriptOutput(CORVATH_REPORT_READER, {file.string()}));
}

// Shows a text cell by its value and any other by its type, so 123456 held as a number gives
// "(number)" while the same digits held as text would give "123456". The comparisons thus check
// types as well as texts.
std::vector<std::string> rowTexts(const nlohmann::json& row) {
    std::vector<std::string> texts;
    for (const auto& cell : row)
        texts.push_back(cell["type"] == "text" ? cell["value"].get<std::string>()
                                               : "(" + cell["type"].get<std::string>() + ")");
    return texts;
}
#endif

TEST(ReportFiles, NamesTheFilesAfterTheStartAndMakesTheFolder) {
    testing::TempDir home;
    // Two levels are missing, and the second has a letter outside ASCII, so both the nested
    // creation and the path's encoding are tried.
    const auto folder = home.path() / "data" / os::pathFromUtf8("r\xC3\xA9ports");
    const ReportFiles report(folder, localTimePoint(2026, 12, 17, 20, 31, 5));
    EXPECT_EQ(report.workbook(), folder / "2026-12-17_203105.xlsx");
    EXPECT_EQ(report.csv(), folder / "2026-12-17_203105.csv");
    // The folder is there although nothing was written: the constructor makes it.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ReportFiles, CsvHoldsThePeriodRowsQuotedAndDefused) {
    testing::TempDir home;
    const ReportFiles report(home.path(), Clock::now());
    report.write(sampleRows(), sampleClients());
    // A reason that starts with = or - gets an apostrophe in front, so a spreadsheet does not run
    // it: "-1 left" becomes "'-1 left". A cell with a comma, quotes or a line break is quoted and
    // its inner quotes are doubled; the break inside stays \n while rows end in \r\n. The byte
    // \xFF comes out as the replacement character, EF BF BD.
    EXPECT_EQ(testing::fileText(report.csv()),
              csvHeader + acmeAprilLine +
                  "Acme,27AAAAA0000A1Z5,gstr3b,2023-24,May,refused by the portal,,,"
                  "2026-12-17 20:32:00,\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\"), says "
                  "\"\"no\"\"\nline two\",,\r\n"
                  "Beta,,,2023-24,,not run,,,2026-12-17 20:33:10,'-1 left \xEF\xBF\xBD,,\r\n");
}

TEST(ReportFiles, WorkbookReadsBackWithItsSheetsValuesAndTypes) {
#ifndef CORVATH_REPORT_READER
    GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
#else
    testing::TempDir home;
    const ReportFiles report(home.path() / "reports", Clock::now());
    report.write(sampleRows(), sampleClients());
    const nlohmann::json book = workbookAsRead(report.workbook());

    EXPECT_EQ(book["sheets"], nlohmann::json({"Overview", "Periods", "Clients"}));
    const auto& periods = book["Periods"];
    EXPECT_EQ(periods["frozen"], "A2");
    // Twelve columns reach L, and the header plus three rows reach 4.
    EXPECT_EQ(periods["autofilter"], "A1:L4");
    const auto& rows = periods["rows"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rowTexts(rows[0]),
              (std::vector<std::string>{"client", "GSTIN", "job", "year", "period", "status",
                                        "file", "size", "time", "reason", "arn", "document"}));
    // Size and time must be real numbers and dates, or they could not be sorted and summed as
    // such; what is missing is an empty cell, not an empty text.
    EXPECT_EQ(rowTexts(rows[1]),
              (std::vector<std::string>{"Acme", acmeGstin, "gstr1", "2023-24", "April",
                                        "downloaded", "GSTR1_April.pdf", "(number)", "(datetime)",
                                        "(empty)", "(empty)", "(empty)"}));
    EXPECT_EQ(rows[1][7]["value"], 123456);
    EXPECT_EQ(rows[1][8]["value"], "2026-12-17 20:31:05");
    EXPECT_EQ(rows[1][8]["format"], "yyyy-mm-dd hh:mm:ss");
    // Text that looks like a formula stays text, line break and all.
    EXPECT_EQ(rows[2][9]["type"], "text");
    // No apostrophe here, unlike in the CSV: the cell's type already keeps the formula from
    // running.
    EXPECT_EQ(rows[2][9]["value"], "=HYPERLINK(\"http://x\",\"click\"), says \"no\"\nline two");
    EXPECT_EQ(rows[2][7]["type"], "empty");
    // The byte is replaced here too, since a raw \xFF would make the workbook's XML invalid.
    EXPECT_EQ(rows[3][9]["value"], "-1 left \xEF\xBF\xBD");
    EXPECT_EQ(rows[3][8]["value"], "2026-12-17 20:33:10");

    const auto& clients = book["Clients"];
    EXPECT_EQ(clients["frozen"], "A2");
    // Thirteen columns reach M; the header and two clients make three rows.
    EXPECT_EQ(clients["autofilter"], "A1:M3");
    ASSERT_EQ(clients["rows"].size(), 3u);
    EXPECT_EQ(rowTexts(clients["rows"][0]),
              (std::vector<std::string>{"client", "GSTIN", "outcome", "downloaded", "already there",
                                        "not filed", "not begun", "no return for the period",
                                        "not arrived", "refused by the portal", "failed", "not run",
                                        "reason"}));
    // Columns 3 to 11 are the nine counts between the outcome and the reason, in the order of the
    // header above.
    const auto counts = [&](std::size_t row) {
        std::vector<int> values;
        for (std::size_t column = 3; column < 12; ++column)
            values.push_back(clients["rows"][row][column]["value"].get<int>());
        return values;
    };
    EXPECT_EQ(rowTexts(clients["rows"][1])[2], "complete");
    // Acme's two rows: the April download counts in the first place, the May refusal in the
    // seventh.
    EXPECT_EQ(counts(1), (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0, 0}));
    // A count of nothing is still the number 0, while the missing GSTIN is an empty cell.
    EXPECT_EQ(rowTexts(clients["rows"][2]),
              (std::vector<std::string>{"Beta", "(empty)", "credentials refused", "(number)",
                                        "(number)", "(number)", "(number)", "(number)", "(number)",
                                        "(number)", "(number)", "(number)", "@portal: Invalid"}));
    // Beta's single row was not run, which is the last of the nine.
    EXPECT_EQ(counts(2), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
#endif
}

// A small list as the partner opens it: Acme ran both jobs, its months and
// quarters decided out of the year's order; Beta never ran (its password
// was refused); Gamma's turn has not come.
std::vector<ListedClient> smallList() {
    // An empty list of months asks for the whole year, so Acme fills twelve months and four
    // quarters. Beta's April to June touch only Q1. Gamma asks for June of one job.
    return {{"Acme", "2023-24", {"gstr3b", "drc3"}, {}, false},
            {"Beta", "2024-25", {"gstr3b", "drc3"}, {"april", "may", "june"}, false},
            {"Gamma", "2023-24", {"gstr3b"}, {"june"}, false}};
}

std::vector<ReportRow> smallListRows() {
    // The rows share one time, so the order expected later cannot come from sorting by it.
    const auto at = localTimePoint(2026, 12, 17, 21, 0, 0);
    // Fills in what is the same for each row and leaves file, arn and document empty unless given.
    const auto row = [&](std::string client, std::string job, std::string period,
                         PeriodStatus status, std::string file = "", std::string arn = "",
                         std::string document = "") {
        return ReportRow{std::move(client),
                         "",
                         std::move(job),
                         "2023-24",
                         std::move(period),
                         status,
                         std::move(file),
                         std::nullopt,
                         at,
                         "",
                         std::move(arn),
                         std::move(document)};
    };
    // Beta comes before Acme and January before April, so a writer that kept the given order would
    // fail the test.
    return {
        // Beta's session ended first.
        row("Beta", "gstr3b", "", PeriodStatus::NotRun),
        row("Beta", "drc3", "", PeriodStatus::NotRun),
        // A GSTR run visits January to March before April.
        row("Acme", "gstr3b", "January", PeriodStatus::Downloaded, "GSTR3B_012024.pdf"),
        row("Acme", "gstr3b", "February", PeriodStatus::NotFiled),
        row("Acme", "gstr3b", "March", PeriodStatus::AlreadyThere, "GSTR3B_032024.pdf"),
        row("Acme", "gstr3b", "April", PeriodStatus::NotArrived),
        // The job's failure names the month it was at, as the run shows it;
        // the months after it never ran.
        row("Acme", "gstr3b", "2023-24 - may", PeriodStatus::Failed),
        row("Acme", "drc3", "Q1 2023-24", PeriodStatus::Downloaded, "DRC0301.pdf", "AD01",
            "Challan.pdf"),
        row("Acme", "drc3", "Q2 2023-24", PeriodStatus::NoReturn),
        row("Acme", "drc3", "Q3 2023-24", PeriodStatus::RefusedByPortal, "", "AD03",
            "Interest.pdf"),
        row("Acme", "drc3", "Q3 2023-24", PeriodStatus::Downloaded, "DRC0303.pdf", "AD03",
            "Working.pdf"),
        row("Acme", "drc3", "Q4 2023-24", PeriodStatus::NoReturn),
    };
}

TEST(ReportFiles, TheOverviewShowsEachPeriodColouredAndTheRowsComeInTheYearsOrder) {
#ifndef CORVATH_REPORT_READER
    GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
#else
    testing::TempDir home;
    const ReportFiles report(home.path(), Clock::now());
    // The summaries come in the order the clients ended, Beta first; the list in the third
    // argument sets the order of the report. Gamma is in the list only, with neither a row nor a
    // summary.
    report.write(smallListRows(),
                 {{"Beta", "", "credentials refused", ""}, {"Acme", "", "incomplete", ""}},
                 smallList());
    const nlohmann::json book = workbookAsRead(report.workbook());
    ASSERT_EQ(book["sheets"], nlohmann::json({"Overview", "Periods", "Clients"}));

    const auto& overview = book["Overview"];
    // Keeps the two heading rows and the client and year columns in sight while scrolling.
    EXPECT_EQ(overview["frozen"], "C3");
    // The filter starts at the second heading row, where each column has its own title. Two
    // columns, twelve months and four quarters make 18, up to R; three clients end at row 5.
    EXPECT_EQ(overview["autofilter"], "A2:R5");
    // One heading over each job's columns: C to N for the twelve months, O to R for the four
    // quarters.
    EXPECT_EQ(overview["merged"], nlohmann::json({"C1:N1", "O1:R1"}));
    const auto& grid = overview["rows"];
    ASSERT_GE(grid.size(), 5u);
    // The value of a merged range sits in its first cell, so the job names are at indexes 2 and
    // 14.
    EXPECT_EQ(grid[0][2]["value"], "GSTR-3B");
    EXPECT_EQ(grid[0][14]["value"], "DRC-03");
    EXPECT_EQ(
        rowTexts(grid[1]),
        (std::vector<std::string>{"client", "year", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                  "Nov", "Dec", "Jan", "Feb", "Mar", "Q1", "Q2", "Q3", "Q4"}));
    // Each cell as "word colour", "-" for an empty one.
    const auto cells = [&](std::size_t row) {
        // The first two columns give their plain text. After that, a word without a colour reads
        // "waiting none", and an empty cell that had been coloured would read "- " with its colour
        // instead of "-".
        std::vector<std::string> shown;
        for (std::size_t column = 0; column < grid[row].size(); ++column) {
            const auto& cell = grid[row][column];
            if (column < 2)
                shown.push_back(cell.value("value", ""));
            else if (cell["type"] == "empty")
                shown.push_back(cell.contains("fill") ? "- " + cell["fill"].get<std::string>()
                                                      : "-");
            else
                shown.push_back(cell["value"].get<std::string>() + " " +
                                cell.value("fill", "none"));
        }
        return shown;
    };
    // Green is a file at hand, grey a period with nothing to fetch, amber one not run, and red one
    // that was refused, failed or did not arrive.
    const std::string green = "C6EFCE", grey = "D9D9D9", amber = "FFEB9C", red = "FFC7CE";
    const std::string notRun = "not run " + amber;
    // The failure was in May, so June to December, which have no rows, show as not run, while
    // January to March keep what their own rows say because the run visited them first. Q3 has two
    // rows, one refused and one downloaded, and its cell shows the refusal.
    EXPECT_EQ(cells(2), (std::vector<std::string>{
                            "Acme", "2023-24", "not arrived " + red, "failed " + red, notRun,
                            notRun, notRun, notRun, notRun, notRun, notRun, "saved " + green,
                            "not filed " + grey, "on disk " + green, "saved " + green,
                            "no return " + grey, "refused " + red, "no return " + grey}));
    // Beta's rows name no period, so "not run" is spread over what the list asked for: April to
    // June, and Q1 for drc3. Months outside the request stay empty.
    EXPECT_EQ(cells(3),
              (std::vector<std::string>{"Beta", "2024-25", notRun, notRun, notRun, "-", "-", "-",
                                        "-", "-", "-", "-", "-", "-", notRun, "-", "-", "-"}));
    // No row yet, so June is waiting. Q1 stays empty although June lies in it, because Gamma's
    // list does not ask for drc3.
    EXPECT_EQ(cells(4),
              (std::vector<std::string>{"Gamma", "2023-24", "-", "-", "waiting none", "-", "-", "-",
                                        "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
    // Every column of the grid wide enough for its longest text.
    for (std::size_t column = 0; column < grid[1].size(); ++column) {
        std::size_t longest = 0;
        // Row 0 is left out: its job names spread over merged cells and need not fit a single
        // column.
        for (std::size_t row = 1; row <= 4; ++row)
            longest = std::max(longest, grid[row][column].value("value", "").size());
        // Column 0 is A and column 17 is R, so one letter is enough for this grid.
        const std::string letter(1, static_cast<char>('A' + column));
        ASSERT_TRUE(overview["widths"].contains(letter)) << letter;
        EXPECT_GE(overview["widths"][letter].get<double>(), static_cast<double>(longest)) << letter;
    }

    // The legend below the grid: each word in its colour, then its meaning.
    ASSERT_GE(grid.size(), 17u);
    // The grid ends at index 4, so a row is left free before the legend.
    EXPECT_EQ(grid[6][0]["value"], "Legend");
    std::map<std::string, std::string> legend;
    // The key joins word and colour, so a word in the wrong colour is not found below. Equal keys
    // would fall together, which makes the size a count of different entries.
    for (std::size_t row = 7; row < grid.size(); ++row)
        legend[grid[row][0].value("value", "(empty)") + " " + grid[row][0].value("fill", "none")] =
            grid[row][1]["value"];
    EXPECT_EQ(legend.size(), 11u);
    for (const std::string& entry :
         {"saved " + green, "on disk " + green, "not filed " + grey, "no return " + grey,
          "not begun " + grey, "not run " + amber, "refused " + red, "not arrived " + red,
          "failed " + red, std::string("waiting none"), std::string("(empty) none")})
        EXPECT_EQ(legend.count(entry), 1u) << entry;
    // rfind from position 0 tests only the start of the meaning, so the rest of its wording can
    // change freely.
    EXPECT_EQ(legend["refused " + red].rfind("refused by the portal", 0), 0u);

    // The rows by client in the list's order, then job, then the year's order.
    const auto& rows = book["Periods"]["rows"];
    std::vector<std::string> order;
    // Starts at 1 to pass over the header. A row without a period gives an empty last part, as in
    // "Beta gstr3b ".
    for (std::size_t row = 1; row < rows.size(); ++row)
        order.push_back(rows[row][0]["value"].get<std::string>() + " " +
                        rows[row][2]["value"].get<std::string>() + " " +
                        rows[row][4].value("value", ""));
    // Jobs follow the list, gstr3b before drc3, not the alphabet. The year runs from April to
    // March, and "2023-24 - may" takes May's place after April although it is not a plain month
    // name. The two Q3 rows keep the order they were given in.
    const std::vector<std::string> expectedOrder = {
        "Acme gstr3b April",    "Acme gstr3b 2023-24 - may",
        "Acme gstr3b January",  "Acme gstr3b February",
        "Acme gstr3b March",    "Acme drc3 Q1 2023-24",
        "Acme drc3 Q2 2023-24", "Acme drc3 Q3 2023-24",
        "Acme drc3 Q3 2023-24", "Acme drc3 Q4 2023-24",
        "Beta gstr3b ",         "Beta drc3 "};
    EXPECT_EQ(order, expectedOrder);
    // A DRC-03 row: the quarter searched, the case, the document and its file.
    EXPECT_EQ(rowTexts(rows[8]),
              (std::vector<std::string>{"Acme", "(empty)", "drc3", "2023-24", "Q3 2023-24",
                                        "refused by the portal", "(empty)", "(empty)", "(datetime)",
                                        "(empty)", "AD03", "Interest.pdf"}));
    // The second document of the same case has a row of its own, next to the refused one, with its
    // own file.
    EXPECT_EQ(rowTexts(rows[9])[4] + " " + rowTexts(rows[9])[6] + " " + rowTexts(rows[9])[10] +
                  " " + rowTexts(rows[9])[11],
              "Q3 2023-24 DRC0303.pdf AD03 Working.pdf");

    // The CSV holds the same rows in the same order.
    const auto csv = testing::csvFileRows(report.csv());
    // Both counts include the header; order does not, hence the row - 1 below.
    ASSERT_EQ(csv.size(), rows.size());
    for (std::size_t row = 1; row < csv.size(); ++row)
        EXPECT_EQ(csv[row][0] + " " + csv[row][2] + " " + csv[row][4], order[row - 1]);
#endif
}

TEST(ReportFiles, ASecondWriteReplacesBothFilesWhole) {
    testing::TempDir home;
    const auto folder = home.path() / os::pathFromUtf8("r\xC3\xA9ports");
    const ReportFiles report(folder, localTimePoint(2026, 12, 17, 20, 31, 5));
    report.write(sampleRows(), sampleClients());
    const std::string firstWorkbook = testing::fileText(report.workbook());
    // A workbook is a ZIP archive, and those begin with the letters PK.
    ASSERT_EQ(firstWorkbook.substr(0, 2), "PK");

    // Fewer rows than the first time: if the file were overwritten in place without being cut, the
    // end of the longer text would still be there and the comparison would fail.
    report.write({sampleRows().front()}, {sampleClients().front()});
    EXPECT_EQ(testing::fileText(report.csv()), csvHeader + acmeAprilLine);
    const std::string secondWorkbook = testing::fileText(report.workbook());
    EXPECT_EQ(secondWorkbook.substr(0, 2), "PK");
    EXPECT_NE(secondWorkbook, firstWorkbook);
    // Exactly the two names, so no temporary file is left in the folder.
    EXPECT_EQ(testing::namesIn(folder),
              (std::vector<std::string>{"2026-12-17_203105.csv", "2026-12-17_203105.xlsx"}));
#ifdef CORVATH_REPORT_READER
    const nlohmann::json book = workbookAsRead(report.workbook());
    // The header and one row.
    EXPECT_EQ(book["Periods"]["rows"].size(), 2u);
    EXPECT_EQ(book["Clients"]["rows"].size(), 2u);
#endif
}

#ifdef __linux__
// The error names the file, and what was there before stays, whole, with
// nothing half-written beside it.
void expectRefusedKeepingTheEarlierFiles(const ReportFiles& report,
                                         const std::vector<ReportRow>& rows) {
    // The caller must have written this report once already, with the start 2026-12-17 20:31:05,
    // as the names below are fixed to it.
    const std::string workbookBefore = testing::fileText(report.workbook());
    const std::string csvBefore = testing::fileText(report.csv());
    try {
        report.write(rows, sampleClients());
        // Leaves this helper at once. It records the failure without throwing, so the catch below
        // does not take it for the expected error.
        FAIL() << "the write did not fail";
    } catch (const std::runtime_error& error) {
        // The name is matched up to its dot, so the error may be about either of the two files.
        EXPECT_NE(std::string(error.what()).find("2026-12-17_203105."), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(testing::fileText(report.workbook()), workbookBefore);
    EXPECT_EQ(testing::fileText(report.csv()), csvBefore);
    EXPECT_EQ(testing::namesIn(report.csv().parent_path()),
              (std::vector<std::string>{"2026-12-17_203105.csv", "2026-12-17_203105.xlsx"}));
}

TEST(ReportFiles, AFolderThatCannotBeWrittenKeepsTheEarlierFiles) {
    testing::TempDir home;
    // Declared after home, so it goes before the folder it is mounted in.
    const testing::SmallMount disk(home.path() / "reports", 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const ReportFiles report(home.path() / "reports", localTimePoint(2026, 12, 17, 20, 31, 5));
    report.write(sampleRows(), sampleClients());
    // Only after the first write, which must succeed to leave a pair worth keeping.
    disk.setReadOnly(true);
    expectRefusedKeepingTheEarlierFiles(report, {sampleRows().front()});
}

TEST(ReportFiles, AFullDiskKeepsTheEarlierFiles) {
    testing::TempDir home;
    // 64 KiB hold the three sample rows, but not the report made below.
    const testing::SmallMount disk(home.path() / "reports", 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const ReportFiles report(home.path() / "reports", localTimePoint(2026, 12, 17, 20, 31, 5));
    report.write(sampleRows(), sampleClients());
    // Text that does not compress: the new workbook cannot fit.
    std::vector<ReportRow> rows;
    // A fixed start gives the same text in each run, so the test does not depend on chance.
    unsigned state = 12345;
    for (int i = 0; i < 200; ++i) {
        ReportRow row = sampleRows().front();
        for (int c = 0; c < 1000; ++c) {
            // Unsigned arithmetic wraps around by definition, which this generator relies on.
            state = state * 1103515245u + 12345u;
            // The remainder is 0 to 89, giving the characters from ! to z. 200 rows of 1000 such
            // characters carry about 6.5 bits each, some 160 KB even when packed perfectly, well
            // over the 64 KiB of the mount.
            row.reason += static_cast<char>('!' + (state >> 16) % 90);
        }
        rows.push_back(row);
    }
    expectRefusedKeepingTheEarlierFiles(report, rows);
}
#endif

} // namespace
} // namespace corvath::jobs::batch
