/*
 * Checks the names of statement files and the yearly workbook written from the months that the
 * readers return. Sample replies become StatementMonth values, StatementWorkbook::write puts them
 * into a file in a temporary directory, and a Python script reads that file back as JSON. The
 * tests then compare sheets, cell types and sums with values worked out by hand. Content checks
 * need the CORVATH_STATEMENT_READER macro, which gives the script; without it two tests are
 * skipped and the replacement test checks only bytes and file names.
 */
#include "jobs/statements/StatementWorkbook.h"
#include "jobs/Periods.h"
#include "jobs/statements/Gstr2aReader.h"
#include "jobs/statements/Gstr2bReader.h"
#include "jobs/statements/StatementFiles.h"
#include "tests/jobs/PythonScript.h"
#include "tests/jobs/StatementSamples.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace corvath::jobs {
namespace {

TEST(StatementFiles, NamesMonthAndYearFilesAndRefusesWhatCannotBeAName) {
    EXPECT_EQ(statementMonthFileName(StatementKind::Gstr2b, testing::sampleGstin, "042023"),
              "GSTR2B_27AAACB1234C1Z5_042023.json");
    EXPECT_EQ(statementMonthFileName(StatementKind::Gstr2a, testing::sampleGstin, "122023"),
              "GSTR2A_27AAACB1234C1Z5_122023.json");
    // The short and the long spelling of a year must give one name, or the same year could end up
    // in two workbooks.
    for (const std::string year : {"2023-24", "2023-2024"})
        EXPECT_EQ(statementYearFileName(StatementKind::Gstr2b, testing::sampleGstin, year),
                  "GSTR2B_27AAACB1234C1Z5_2023-24.xlsx");
    // The second year keeps its last two digits, so 2100 becomes "00" and the turn of the century
    // must still count as the year after 2099.
    EXPECT_EQ(statementYearFileName(StatementKind::Gstr2a, testing::sampleGstin, "2099-2100"),
              "GSTR2A_27AAACB1234C1Z5_2099-00.xlsx");
    // The financial year runs from April to March: March 2024 closes 2023-24 and April 2024 opens
    // 2024-25.
    EXPECT_EQ(financialYearOfPeriod("032024"), "2023-24");
    EXPECT_EQ(financialYearOfPeriod("042024"), "2024-25");

    // The month must lie within 01 to 12 and the period must be six digits: 13 and 00 fail the
    // first rule, "0423" and "04-2023" the second.
    for (const std::string period : {"132023", "0423", "04-2023", "002023"})
        EXPECT_THROW(statementMonthFileName(StatementKind::Gstr2b, testing::sampleGstin, period),
                     PeriodError)
            << period;
    // The GSTIN becomes part of a file name, so one with path characters has to be refused before
    // it can lead to another directory. A trailing space is refused too, not trimmed.
    for (const std::string gstin : {"", "27AAA/../x", "27AAACB1234C1Z5 "})
        EXPECT_THROW(statementMonthFileName(StatementKind::Gstr2b, gstin, "042023"), PeriodError)
            << gstin;
    // The second year must follow the first, so 2023-25 and 2023-2025 fail; the others lack a
    // part, shorten the first year or use another separator.
    for (const std::string year : {"2023-25", "2023", "23-24", "2023-2025", "2023/24"})
        EXPECT_THROW(statementYearFileName(StatementKind::Gstr2b, testing::sampleGstin, year),
                     PeriodError)
            << year;
}

// A year of three months handed over out of order: January's 2,000 lines of
// tenths, April's every section, and May without a document.
std::vector<StatementMonth> gstr2bYear() {
    // The workbook has to sort by period itself, as January 2024 comes first here but belongs
    // last. May has a period and no rows, which tests that such a month isn't dropped.
    return {readGstr2bMonth(testing::gstr2bOfSmallLines("012024", 2000)),
            readGstr2bMonth(testing::gstr2bApril()),
            readGstr2bMonth(nlohmann::json::parse(
                R"({"data": {"gstin": "27AAACB1234C1Z5", "rtnprd": "052023", "docdata": {}}})"))};
}

#ifdef CORVATH_STATEMENT_READER
// The workbook as openpyxl reads it (see read_statement_workbook.py).
nlohmann::json workbookAsRead(const std::filesystem::path& file) {
    // The script gets the path as its one argument and its output is parsed whole, so anything it
    // printed besides the JSON would make the parse throw.
    return nlohmann::json::parse(
        testing::pythonScriptOutput(CORVATH_STATEMENT_READER, {file.string()}));
}

// A row's cells as the reader gave their values, "|" between them, an empty
// cell as nothing. A number shows its shortest exact digits, so a sum that
// drifted by a hair shows it.
std::string cells(const nlohmann::json& row) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
        // The bar goes in before each cell but the first, so an empty cell still leaves its place:
        // "Y||1" has an empty cell in the middle.
        if (column > 0)
            line += '|';
        const nlohmann::json& cell = row[column];
        // Text and dates are taken as strings because dump() would put quotes around them. For
        // numbers dump() gives 47.6 and not 47.60, unlike the text() form in the reader tests.
        if (cell["type"] == "text" || cell["type"] == "date")
            line += cell["value"].get<std::string>();
        else if (cell["type"] != "empty")
            line += cell["value"].dump();
    }
    return line;
}

bool startsWith(const std::string& text, const std::string& start) {
    // Searching backwards from position 0 can match only at the very start, so a long text isn't
    // scanned.
    return text.rfind(start, 0) == 0;
}

std::vector<std::string> headings(const nlohmann::json& sheet) {
    std::vector<std::string> texts;
    // The first row of a sheet holds its headings. get throws on a cell that isn't text, so an
    // empty heading fails the test.
    for (const auto& cell : sheet["rows"][0])
        texts.push_back(cell["value"].get<std::string>());
    return texts;
}
#endif

TEST(StatementWorkbook, HoldsTheYearsRowsTypedAndItsSummarySummedExactly) {
#ifndef CORVATH_STATEMENT_READER
    GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
#else
    testing::TempDir home;
    // The long spelling is given on purpose; the file name checked below must come out in the
    // short one.
    const StatementWorkbook workbook(home.path(), StatementKind::Gstr2b, testing::sampleGstin,
                                     "2023-2024");
    workbook.write(gstr2bYear());
    EXPECT_EQ(workbook.file().filename().string(), "GSTR2B_27AAACB1234C1Z5_2023-24.xlsx");
    // Nothing but the workbook: no temporary file of its own or of the
    // library's streamed rows.
    EXPECT_EQ(testing::namesIn(home.path()),
              std::vector<std::string>{"GSTR2B_27AAACB1234C1Z5_2023-24.xlsx"});

    const nlohmann::json book = workbookAsRead(workbook.file());
    // Sections follow the order of the GSTR-2B reader's rows, between the summary in front and the
    // suppliers at the end.
    EXPECT_EQ(book["sheets"], nlohmann::json({"Summary", "B2B", "B2BA", "B2B-CDNR", "B2B-CDNRA",
                                              "ISD", "ISDA", "IMPG", "IMPGSEZ", "Suppliers"}));
    // Streamed row by row, not kept to the end.
    EXPECT_EQ(book["sharedStrings"], false);

    const nlohmann::json& b2b = book["B2B"];
    EXPECT_EQ(headings(b2b), (std::vector<std::string>{"Month",
                                                       "GSTIN of supplier",
                                                       "Trade/Legal name",
                                                       "Invoice number",
                                                       "Invoice type",
                                                       "Invoice date",
                                                       "Invoice value",
                                                       "Place of supply",
                                                       "Supply attract reverse charge",
                                                       "Rate (%)",
                                                       "Taxable value",
                                                       "Integrated Tax",
                                                       "Central Tax",
                                                       "State/UT Tax",
                                                       "Cess",
                                                       "GSTR-1/IFF/GSTR-5 period",
                                                       "GSTR-1/IFF/GSTR-5 filing date",
                                                       "ITC availability",
                                                       "Reason",
                                                       "Applicable % of Tax Rate",
                                                       "Source",
                                                       "IRN",
                                                       "IRN date"}));
    // Freezing at A2 keeps the heading row in view while the rows scroll.
    EXPECT_EQ(b2b["frozen"], "A2");
    // The filter covers 23 headings, A to W, and 2004 rows: the heading, April's 3 rate lines and
    // January's 2,000. May adds none.
    EXPECT_EQ(b2b["autofilter"], "A1:W2004");
    const auto& rows = b2b["rows"];
    ASSERT_EQ(rows.size(), 2004u);
    // April before January, a row per rate line.
    EXPECT_EQ(cells(rows[1]), "2023-04-01|27AAACA1111A1Z1|Alpha Traders|A-1|R|2023-04-03|11850.48|"
                              "27|N|18|10000|0|900|900|0|042023|2023-05-11|Y||1|e-Invoice|f00d|"
                              "2023-04-03");
    EXPECT_EQ(cells(rows[2]), "2023-04-01|27AAACA1111A1Z1|Alpha Traders|A-1|R|2023-04-03|11850.48|"
                              "27|N|5|47.6|0|1.19|1.19|0|042023|2023-05-11|Y||1|e-Invoice|f00d|"
                              "2023-04-03");
    // Row 4 is the first after the heading and April's three lines, so January has to begin here.
    EXPECT_TRUE(startsWith(cells(rows[4]), "2024-01-01|27AAACS5555S1Z2|Sigma Stores|S-1|"))
        << cells(rows[4]);
    // A cell without a number format gives "" here, so a text cell reads "text " with the space at
    // the end.
    const auto typeAndFormat = [&](std::size_t column) {
        const auto& cell = rows[1][column];
        return cell["type"].get<std::string>() + " " + cell.value("format", "");
    };
    // The month is stored as a real date, the first of the month, and only its format hides the
    // day; so it sorts by time and not by name.
    EXPECT_EQ(typeAndFormat(0), "date mmm yyyy");
    EXPECT_EQ(typeAndFormat(3), "text ");
    EXPECT_EQ(typeAndFormat(5), "date dd-mm-yyyy");
    EXPECT_EQ(typeAndFormat(6), "number #,##0.00");
    EXPECT_EQ(typeAndFormat(12), "number #,##0.00");
    EXPECT_EQ(typeAndFormat(16), "date dd-mm-yyyy");

    // Notes share the column layout of invoices, but the heading must name the note.
    EXPECT_EQ(headings(book["B2B-CDNR"])[3], "Note number");
    // On the amendment sheet the original number and date come before the supplier, which moves
    // the later columns two places to the right.
    EXPECT_TRUE(startsWith(cells(book["B2BA"]["rows"][1]),
                           "2023-04-01|A-0|2023-03-30|27AAACA1111A1Z1|Alpha Traders|A-0R|"))
        << cells(book["B2BA"]["rows"][1]);
    // An import bill has no supplier, so its sheet has no GSTIN or name column. The amended mark N
    // closes the row.
    EXPECT_EQ(cells(book["IMPG"]["rows"][1]),
              "2023-04-01|2023-04-05|INNSA1|1234567|2023-04-04|200000|36000|0|2023-04-06|N");

    // Credit notes count against the credit, what is not available stands
    // apart, a month without documents still shows, and January's 2,000
    // tenths come to 300 exactly where a sum of doubles would not.
    const nlohmann::json& summary = book["Summary"];
    EXPECT_EQ(headings(summary),
              (std::vector<std::string>{
                  "Month", "Section", "ITC available: Integrated Tax", "ITC available: Central Tax",
                  "ITC available: State/UT Tax", "ITC available: Cess",
                  "ITC not available: Integrated Tax", "ITC not available: Central Tax",
                  "ITC not available: State/UT Tax", "ITC not available: Cess"}));
    std::vector<std::string> credit;
    // Starts at 1 to leave out the headings, which were compared above.
    for (std::size_t row = 1; row < summary["rows"].size(); ++row)
        credit.push_back(cells(summary["rows"][row]));
    // April's B2B has 900 + 1.19 = 901.19 of central tax available, while the 900 of integrated
    // tax on G/77 stands under not available. In B2B-CDNR the credit note takes off 90 and the
    // debit note adds 18, giving -72. ISD is 500 - 100 = 400. Sections without rows in a month get
    // no line, but a month without any rows gets "No documents".
    EXPECT_EQ(credit, (std::vector<std::string>{
                          "2023-04-01|B2B|0|901.19|901.19|0|900|0|0|0",
                          "2023-04-01|B2BA|0|9|9|0|0|0|0|0",
                          "2023-04-01|B2B-CDNR|0|-72|-72|0|0|0|0|0",
                          "2023-04-01|B2B-CDNRA|-90|0|0|0|0|0|0|0",
                          "2023-04-01|ISD|400|0|0|0|0|0|0|0",
                          "2023-04-01|ISDA|50|0|0|0|0|0|0|0",
                          "2023-04-01|IMPG|36000|0|0|0|0|0|0|0",
                          "2023-04-01|IMPGSEZ|180|0|0|0|0|0|0|0",
                          "2023-05-01|No documents|0|0|0|0|0|0|0|0",
                          "2024-01-01|B2B|0|300|300|0|0|0|0|0",
                      }));
    // Adds the same 2,000 tenths as doubles. Should this sum ever come to exactly 300, the 300 in
    // the summary would no longer prove exact adding.
    double drifting = 0;
    for (int line = 0; line < 2000; ++line)
        drifting += line % 2 == 0 ? 0.1 : 0.2;
    EXPECT_NE(drifting, 300.0) << "the fixture no longer shows a drifting sum";
    // Row 10 is January's line and column 2 its integrated tax, which is 0: a zero has to be
    // written as a formatted number too.
    EXPECT_EQ(summary["rows"][10][2]["format"], "#,##0.00");

    const nlohmann::json& suppliers = book["Suppliers"];
    EXPECT_EQ(headings(suppliers),
              (std::vector<std::string>{"GSTIN of supplier", "Trade/Legal name", "Documents",
                                        "Taxable value", "Integrated Tax", "Central Tax",
                                        "State/UT Tax", "Cess"}));
    std::vector<std::string> totals;
    for (std::size_t row = 1; row < suppliers["rows"].size(); ++row)
        totals.push_back(cells(suppliers["rows"][row]));
    // Alpha's taxable value is 10000 + 47.60 + 100 - 1000 + 200 = 9347.60 over four documents; A-1
    // counts once despite its two rates, as does S-1 with its 2,000. Gamma's 810 is 900 - 90, so
    // tax that isn't available is included here, unlike in the available columns of the summary.
    // Suppliers stand in the order of their first row, not by GSTIN. The IMPG bill has no supplier
    // and so isn't in the list.
    EXPECT_EQ(totals, (std::vector<std::string>{
                          "27AAACA1111A1Z1|Alpha Traders|4|9347.6|0|838.19|838.19|0",
                          "29AAACC2222C1Z3|Gamma Steel|2|4500|810|0|0|0",
                          "27AAACD3333D1Z9|Delta Head Office|3|0|450|0|0|0",
                          "27AAACE4444E1Z7|Epsilon SEZ Unit|1|1000|180|0|0|0",
                          "27AAACS5555S1Z2|Sigma Stores|1|3000|0|300|300|0",
                      }));
#endif
}

TEST(StatementWorkbook, ReplacesTheYearWholeAndRefusesAMonthThatIsNotItsOwn) {
    testing::TempDir home;
    const StatementWorkbook workbook(home.path(), StatementKind::Gstr2b, testing::sampleGstin,
                                     "2023-24");
    workbook.write(gstr2bYear());
    const std::string firstBytes = testing::fileText(workbook.file());
    // An xlsx file is a zip archive, which begins with the letters PK. This check works without
    // the Python reader.
    ASSERT_EQ(firstBytes.substr(0, 2), "PK");
    workbook.write({readGstr2bMonth(testing::gstr2bApril())});
    const std::string secondBytes = testing::fileText(workbook.file());
    EXPECT_EQ(secondBytes.substr(0, 2), "PK");
    // The second write has April alone. A file that had kept January's 2,000 lines wouldn't be
    // smaller.
    EXPECT_LT(secondBytes.size(), firstBytes.size());

    // April 2024 is the first month after 2023-24, the nearest one that has to be refused.
    StatementMonth nextYear = readGstr2bMonth(testing::gstr2bOfSmallLines("042024", 2));
    StatementMonth otherGstin = readGstr2bMonth(testing::gstr2bApril());
    otherGstin.gstin = "29AAACB1234C1Z1";
    // Left as constructed, with neither period nor GSTIN, so it can't be placed in a year.
    StatementMonth noPeriod;
    // The last case holds the same month twice; each alone would be accepted, but together they
    // would count April's credit double.
    const std::vector<std::vector<StatementMonth>> refused = {
        {nextYear},
        {otherGstin},
        {noPeriod},
        {readGstr2bMonth(testing::gstr2bApril()), readGstr2bMonth(testing::gstr2bApril())},
    };
    for (const auto& months : refused)
        EXPECT_THROW(workbook.write(months), MonthOutsideWorkbook);
    // A refused write must leave the earlier workbook byte for byte and no temporary file beside
    // it, so the months have to be checked before the old file is replaced.
    EXPECT_EQ(testing::fileText(workbook.file()), secondBytes);
    EXPECT_EQ(testing::namesIn(home.path()),
              std::vector<std::string>{"GSTR2B_27AAACB1234C1Z5_2023-24.xlsx"});
#ifdef CORVATH_STATEMENT_READER
    const nlohmann::json book = workbookAsRead(workbook.file());
    // The heading and April's three rate lines; January's rows from the first write are gone.
    EXPECT_EQ(book["B2B"]["rows"].size(), 4u);
#endif
}

TEST(StatementWorkbook, AGstr2aYearHasItsSectionsAndOneBlockOfTaxes) {
#ifndef CORVATH_STATEMENT_READER
    GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
#else
    testing::TempDir home;
    const StatementWorkbook workbook(home.path(), StatementKind::Gstr2a, testing::sampleGstin,
                                     "2023-24");
    workbook.write({readGstr2aMonth(testing::sampleGstin, "042023", testing::gstr2aApril())});
    EXPECT_EQ(workbook.file().filename().string(), "GSTR2A_27AAACB1234C1Z5_2023-24.xlsx");
    const nlohmann::json book = workbookAsRead(workbook.file());
    // Only the three sections that GSTR-2A replies carry get a sheet; the ISD and import sheets
    // aren't added empty.
    EXPECT_EQ(book["sheets"], nlohmann::json({"Summary", "B2B", "B2BA", "B2B-CDNR", "Suppliers"}));
    // Column 15 follows Cess. In a GSTR-2B workbook this place holds the supplier's period, so the
    // two kinds don't share all positions.
    EXPECT_EQ(headings(book["B2B"])[15], "GSTR-1/IFF/GSTR-5 filing status");
    // The GSTR-2A reply has no trade name, which leaves the third cell empty. The row ends with
    // the filing date, without the availability, reason and IRN columns of GSTR-2B.
    EXPECT_EQ(cells(book["B2B"]["rows"][1]),
              "2023-04-01|27AAACA1111A1Z1||A-1|R|2023-04-03|11850.48|27|N|18|10000|0|900|900|0|Y|"
              "042023|2023-05-11");
    std::vector<std::string> credit;
    // Goes over all rows, headings included, so the first expected entry is the heading line.
    for (const auto& row : book["Summary"]["rows"])
        credit.push_back(cells(row));
    // Without an availability mark there is nothing to split by, so one block of four taxes
    // replaces the two of GSTR-2B. The credit note GC-2 still counts against the credit, which
    // gives -90.
    EXPECT_EQ(credit, (std::vector<std::string>{
                          "Month|Section|Integrated Tax|Central Tax|State/UT Tax|Cess",
                          "2023-04-01|B2B|0|901.19|901.19|0",
                          "2023-04-01|B2BA|0|9|9|0",
                          "2023-04-01|B2B-CDNR|-90|0|0|0",
                      }));
#endif
}

} // namespace
} // namespace corvath::jobs
