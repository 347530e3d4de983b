#include "jobs/report/ReportFiles.h"

#include "os/Utf8Path.h"
#include "tests/jobs/PythonScript.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#ifdef __linux__
#include "tests/support/SmallMount.h"
#endif

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::jobs::batch {
namespace {

using Clock = std::chrono::system_clock;

Clock::time_point localTimePoint(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&local));
}

const std::string acmeGstin = "27AAAAA0000A1Z5";

std::vector<ReportRow> sampleRows() {
    return {
        {"Acme", acmeGstin, "gstr1", "2023-24", "April", PeriodStatus::Downloaded,
         "GSTR1_April.pdf", 123456, localTimePoint(2026, 12, 17, 20, 31, 5), ""},
        // The portal's text, as a reason may carry it: a formula, a comma,
        // quotes and a line break.
        {"Acme", acmeGstin, "gstr3b", "2023-24", "May", PeriodStatus::RefusedByPortal, "",
         std::nullopt, localTimePoint(2026, 12, 17, 20, 32, 0),
         "=HYPERLINK(\"http://x\",\"click\"), says \"no\"\nline two"},
        // A byte that is not UTF-8 must not break either file.
        {"Beta", "", "", "2023-24", "", PeriodStatus::NotRun, "", std::nullopt,
         localTimePoint(2026, 12, 17, 20, 33, 10), "-1 left \xFF"},
    };
}

std::vector<ClientSummary> sampleClients() {
    return {{"Acme", acmeGstin, "complete", ""},
            {"Beta", "", "credentials refused", "@portal: Invalid"}};
}

const std::string csvHeader = "\xEF\xBB\xBF"
                              "client,GSTIN,job,year,period,status,file,size,time,reason\r\n";
const std::string acmeAprilLine = "Acme,27AAAAA0000A1Z5,gstr1,2023-24,April,downloaded,"
                                  "GSTR1_April.pdf,123456,2026-12-17 20:31:05,\r\n";

#ifdef CORVATH_REPORT_READER
// The workbook as openpyxl reads it (see read_report_workbook.py).
nlohmann::json workbookAsRead(const std::filesystem::path& file) {
    return nlohmann::json::parse(
        testing::pythonScriptOutput(CORVATH_REPORT_READER, {file.string()}));
}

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
    const auto folder = home.path() / "data" / os::pathFromUtf8("r\xC3\xA9ports");
    const ReportFiles report(folder, localTimePoint(2026, 12, 17, 20, 31, 5));
    EXPECT_EQ(report.workbook(), folder / "2026-12-17_203105.xlsx");
    EXPECT_EQ(report.csv(), folder / "2026-12-17_203105.csv");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(ReportFiles, CsvHoldsThePeriodRowsQuotedAndDefused) {
    testing::TempDir home;
    const ReportFiles report(home.path(), Clock::now());
    report.write(sampleRows(), sampleClients());
    EXPECT_EQ(testing::fileText(report.csv()),
              csvHeader + acmeAprilLine +
                  "Acme,27AAAAA0000A1Z5,gstr3b,2023-24,May,refused by the portal,,,"
                  "2026-12-17 20:32:00,\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\"), says "
                  "\"\"no\"\"\nline two\"\r\n"
                  "Beta,,,2023-24,,not run,,,2026-12-17 20:33:10,'-1 left \xEF\xBF\xBD\r\n");
}

TEST(ReportFiles, WorkbookReadsBackWithItsSheetsValuesAndTypes) {
#ifndef CORVATH_REPORT_READER
    GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
#else
    testing::TempDir home;
    const ReportFiles report(home.path() / "reports", Clock::now());
    report.write(sampleRows(), sampleClients());
    const nlohmann::json book = workbookAsRead(report.workbook());

    EXPECT_EQ(book["sheets"], nlohmann::json({"Periods", "Clients"}));
    const auto& periods = book["Periods"];
    EXPECT_EQ(periods["frozen"], "A2");
    EXPECT_EQ(periods["autofilter"], "A1:J4");
    const auto& rows = periods["rows"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rowTexts(rows[0]),
              (std::vector<std::string>{"client", "GSTIN", "job", "year", "period", "status",
                                        "file", "size", "time", "reason"}));
    EXPECT_EQ(rowTexts(rows[1]), (std::vector<std::string>{"Acme", acmeGstin, "gstr1", "2023-24",
                                                           "April", "downloaded", "GSTR1_April.pdf",
                                                           "(number)", "(datetime)", "(empty)"}));
    EXPECT_EQ(rows[1][7]["value"], 123456);
    EXPECT_EQ(rows[1][8]["value"], "2026-12-17 20:31:05");
    EXPECT_EQ(rows[1][8]["format"], "yyyy-mm-dd hh:mm:ss");
    // Text that looks like a formula stays text, line break and all.
    EXPECT_EQ(rows[2][9]["type"], "text");
    EXPECT_EQ(rows[2][9]["value"], "=HYPERLINK(\"http://x\",\"click\"), says \"no\"\nline two");
    EXPECT_EQ(rows[2][7]["type"], "empty");
    EXPECT_EQ(rows[3][9]["value"], "-1 left \xEF\xBF\xBD");
    EXPECT_EQ(rows[3][8]["value"], "2026-12-17 20:33:10");

    const auto& clients = book["Clients"];
    EXPECT_EQ(clients["frozen"], "A2");
    EXPECT_EQ(clients["autofilter"], "A1:M3");
    ASSERT_EQ(clients["rows"].size(), 3u);
    EXPECT_EQ(rowTexts(clients["rows"][0]),
              (std::vector<std::string>{"client", "GSTIN", "outcome", "downloaded", "already there",
                                        "not filed", "not begun", "no return for the period",
                                        "not arrived", "refused by the portal", "failed", "not run",
                                        "reason"}));
    const auto counts = [&](std::size_t row) {
        std::vector<int> values;
        for (std::size_t column = 3; column < 12; ++column)
            values.push_back(clients["rows"][row][column]["value"].get<int>());
        return values;
    };
    EXPECT_EQ(rowTexts(clients["rows"][1])[2], "complete");
    EXPECT_EQ(counts(1), (std::vector<int>{1, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(rowTexts(clients["rows"][2]),
              (std::vector<std::string>{"Beta", "(empty)", "credentials refused", "(number)",
                                        "(number)", "(number)", "(number)", "(number)", "(number)",
                                        "(number)", "(number)", "(number)", "@portal: Invalid"}));
    EXPECT_EQ(counts(2), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
#endif
}

TEST(ReportFiles, ASecondWriteReplacesBothFilesWhole) {
    testing::TempDir home;
    const auto folder = home.path() / os::pathFromUtf8("r\xC3\xA9ports");
    const ReportFiles report(folder, localTimePoint(2026, 12, 17, 20, 31, 5));
    report.write(sampleRows(), sampleClients());
    const std::string firstWorkbook = testing::fileText(report.workbook());
    ASSERT_EQ(firstWorkbook.substr(0, 2), "PK");

    report.write({sampleRows().front()}, {sampleClients().front()});
    EXPECT_EQ(testing::fileText(report.csv()), csvHeader + acmeAprilLine);
    const std::string secondWorkbook = testing::fileText(report.workbook());
    EXPECT_EQ(secondWorkbook.substr(0, 2), "PK");
    EXPECT_NE(secondWorkbook, firstWorkbook);
    EXPECT_EQ(testing::namesIn(folder),
              (std::vector<std::string>{"2026-12-17_203105.csv", "2026-12-17_203105.xlsx"}));
#ifdef CORVATH_REPORT_READER
    const nlohmann::json book = workbookAsRead(report.workbook());
    EXPECT_EQ(book["Periods"]["rows"].size(), 2u);
    EXPECT_EQ(book["Clients"]["rows"].size(), 2u);
#endif
}

#ifdef __linux__
// The error names the file, and what was there before stays, whole, with
// nothing half-written beside it.
void expectRefusedKeepingTheEarlierFiles(const ReportFiles& report,
                                         const std::vector<ReportRow>& rows) {
    const std::string workbookBefore = testing::fileText(report.workbook());
    const std::string csvBefore = testing::fileText(report.csv());
    try {
        report.write(rows, sampleClients());
        FAIL() << "the write did not fail";
    } catch (const std::runtime_error& error) {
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
    const testing::SmallMount disk(home.path() / "reports", 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const ReportFiles report(home.path() / "reports", localTimePoint(2026, 12, 17, 20, 31, 5));
    report.write(sampleRows(), sampleClients());
    disk.setReadOnly(true);
    expectRefusedKeepingTheEarlierFiles(report, {sampleRows().front()});
}

TEST(ReportFiles, AFullDiskKeepsTheEarlierFiles) {
    testing::TempDir home;
    const testing::SmallMount disk(home.path() / "reports", 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();
    const ReportFiles report(home.path() / "reports", localTimePoint(2026, 12, 17, 20, 31, 5));
    report.write(sampleRows(), sampleClients());
    // Text that does not compress: the new workbook cannot fit.
    std::vector<ReportRow> rows;
    unsigned state = 12345;
    for (int i = 0; i < 200; ++i) {
        ReportRow row = sampleRows().front();
        for (int c = 0; c < 1000; ++c) {
            state = state * 1103515245u + 12345u;
            row.reason += static_cast<char>('!' + (state >> 16) % 90);
        }
        rows.push_back(row);
    }
    expectRefusedKeepingTheEarlierFiles(report, rows);
}
#endif

} // namespace
} // namespace corvath::jobs::batch
