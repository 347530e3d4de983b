// The clients list kept as an Excel workbook: workbooks written by openpyxl
// and by LibreOffice, parts put together by hand where a case needs XML no
// writer at hand makes, and files that are no workbook this program reads.
#include "jobs/batch/ClientsFile.h"
#include "jobs/files/CellText.h"
#include "jobs/files/WorkbookParts.h"

#include "tests/jobs/DescribedClients.h"
#include "tests/jobs/OpenpyxlWorkbook.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace corvath::jobs::batch {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Cells in the cases below go by position under these six names, so a new column here shifts each
// row that uses it. It must stay above workbookForms, which copies it while both are initialised
// in order of definition at start-up.
const json header = {"client", "username", "password", "jobs", "year", "month"};

// The two pairs make a JSON object, not an array, which sets a date cell apart from a plain value
// and lets it carry its number format beside the day.
json date(const char* day, const char* format) {
    return {{"date", day}, {"format", format}};
}

// One openpyxl case: what goes into the workbook and the lines that reading it must give.
struct WorkbookForm {
    // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    // An array of sheets, each an object whose rows are keyed by sheet row number as text. A
    // number left out is a blank row: keys 3, 4 and 6 leave rows 1, 2 and 5 empty.
    json sheets;
    // One line per client row in sheet order, either the fields joined by bars or "rejected row
    // N:" with the reason. A client without a month ends in "(year)".
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name on a failure;
// without it the struct would be printed as raw bytes.
void PrintTo(const WorkbookForm& form, std::ostream* out) {
    *out << form.name;
}

// The first case fixes how typed cells turn into text: 12345678 gets no decimal point, 2.0 / 3 is
// cut to 15 significant digits as 0.666666666666667, and true becomes TRUE. Month names come back
// in lower case, and a null month stands for the whole year.
const std::vector<WorkbookForm> workbookForms = {
    {"NumbersAsExcelShowsThem",
     {{{"title", "Clients"},
       {"rows",
        {{"1", header},
         {"2", {"Acme", "acme", 12345678, "gstr1", "2023-24", nullptr}},
         {"3", {"Beta", 4711, 1.5, "gstr3b", "2023-24", "May"}},
         {"4", {"Gamma", "gamma", 2.0 / 3, "drc3", "2023-24", nullptr}},
         {"5", {"Delta", true, -0.25, "gstr1", "2023-24", nullptr}}}}}},
     {"row 2|Acme|acme|12345678|gstr1|2023-24|(year)", "row 3|Beta|4711|1.5|gstr3b|2023-24|may",
      "row 4|Gamma|gamma|0.666666666666667|drc3|2023-24|(year)",
      "row 5|Delta|TRUE|-0.25|gstr1|2023-24|(year)"}},
    // The header below a title's blank rows, the columns in another order,
    // cells left out inside a row; the second sheet is never read.
    {"HeaderAfterBlankRowsColumnsInAnotherOrderAndASecondSheet",
     {{{"title", "Clients"},
       {"rows",
        {{"3", {"Notes", "Year", "JOBS", " Client ", "Password", "UserName", "month"}},
         {"4", {nullptr, "2023-24", "gstr1 gstr3b", "Acme Ltd", "pw1", "acme", nullptr}},
         {"6", {"call first", "2024-25", "drc3", "Beta", nullptr, "beta", "April"}}}}},
      {{"title", "Old list"},
       {"rows", {{"1", header}, {"2", {"Stale", "stale", "x", "gstr1", "2020-21"}}}}}},
     {"row 4|Acme Ltd|acme|pw1|gstr1 gstr3b|2023-24|(year)",
      "row 6|Beta|beta||drc3|2024-25|april"}},
    // Excel makes a date of what looks like one. A format of the workbook's
    // own shows the same text everywhere; the short date (mm-dd-yy, built
    // in) shows the computer's, so what was typed is unknown.
    {"DatesWhereTextBelongs",
     {{{"title", "Clients"},
       {"rows",
        {{"1", header},
         {"2",
          {"Acme", "acme", date("1990-05-12", "dd-mm-yyyy"), "gstr3b", "2023-24",
           date("2023-04-01", "mmmm")}},
         {"3", {"Beta", "beta", date("1990-05-12", "mm-dd-yy"), "gstr1", "2023-24", nullptr}},
         {"4", {"Gamma", "gamma", "pw", "gstr1", "2023-24", date("2023-04-01", "mmm-yy")}}}}}},
     {"row 2|Acme|acme|12-05-1990|gstr3b|2023-24|april",
      "rejected row 3: the password cell holds the date 1990-05-12 where text belongs (Excel "
      "took what was typed for a date); format the column as Text in Excel and type it again",
      "rejected row 4: unknown month \"Apr-23\" (write the month's English name, like April, or "
      "a quarter of the financial year, like Q1)"}},
};

class ClientsWorkbookForms : public ::testing::TestWithParam<WorkbookForm> {};

// The whole list is compared at once, so a missing, extra or reordered row fails as surely as a
// wrong field.
TEST_P(ClientsWorkbookForms, GivesEveryClientWithItsSheetRow) {
    // The skip returns from the test body, so it has to come before the helper is asked to write
    // anything.
    if (!testing::canWriteOpenpyxlWorkbooks())
        GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
    testing::TempDir folder;
    const fs::path file = folder.path() / "clients.xlsx";
    testing::writeOpenpyxlWorkbook(file, GetParam().sheets);
    EXPECT_EQ(described(readClientsFile(file)), GetParam().expected);
}

// The lambda turns each case's name into the test's suffix in place of a bare index, so a single
// case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Openpyxl, ClientsWorkbookForms, ::testing::ValuesIn(workbookForms),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A workbook's parts as Excel lays them out, with the sheet and the shared
// strings given; the workbook lists a decoy sheet second, in sheet1.xml,
// so only the relationships lead to the first.
std::vector<testing::ZipEntry> workbookParts(const std::string& sheetXml,
                                             const std::string& sharedStringsXml) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Used in two ways: as the namespace behind the r: prefix of r:id, and as the stem of each
    // relationship's Type, to which "/worksheet" or "/sharedStrings" is added.
    const std::string relations =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The namespace of the Relationships elements themselves, which differs from the one their
    // Type values start with.
    const std::string packageRelations =
        "http://schemas.openxmlformats.org/package/2006/relationships";
    // The way to the list runs from the first sheet element, through its rId7, to the target
    // /xl/worksheets/list.xml. That target starts at the package root, while the others are
    // relative to xl/. Going by file number or by the lowest sheetId would both end at the decoy.
    return {
        {"_rels/.rels", "<Relationships xmlns=\"" + packageRelations +
                            "\"><Relationship Id=\"rId1\" Type=\"" + relations +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relations +
                                "\"><sheets><sheet name=\"Clients\" sheetId=\"2\" r:id=\"rId7\"/>"
                                "<sheet name=\"Decoy\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + packageRelations + "\"><Relationship Id=\"rId1\" Type=\"" +
             relations +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId7\" Type=\"" +
             relations +
             "/worksheet\" Target=\"/xl/worksheets/list.xml\"/><Relationship Id=\"rId3\" "
             "Type=\"" +
             relations + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"" + main +
             "\"><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>Decoy</t></is></c></row>"
             "</sheetData></worksheet>"},
        {"xl/worksheets/list.xml", sheetXml},
        {"xl/sharedStrings.xml", sharedStringsXml},
    };
}

// The text goes in unescaped: a caller must escape & and < itself, and the entity test below
// relies on its references arriving in the XML as they are.
std::string inlineCell(const std::string& reference, const std::string& text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The sheet's elements carry an x: prefix while the shared strings use a default namespace, so
// both spellings of the same element names have to be understood.
TEST(ClientsWorkbook, ReadsRichAndInlineStringsAndFindsCellsByTheirReference) {
    testing::TempDir folder;
    const fs::path file = folder.path() / "clients.xlsx";
    // Cells point here by index from 0. String 1 is two runs that must be joined to "username",
    // and string 2 has a phonetic reading, AKUME, that must stay out of "Acme".
    const std::string sharedStrings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>client</t></si>"
        "<si><r><t>user</t></r><r><rPr><b/></rPr><t>name</t></r></si>"
        "<si><t>Acme</t><rPh sb=\"0\" eb=\"1\"><t>AKUME</t></rPh></si>"
        "</sst>";
    // Row 2 is the header; row 3 has no password cell; row 4's cells come
    // out of order, its year is a formula's text, and its number is written
    // to 17 digits, as Excel writes 0.1 + 0.2.
    const std::string sheet =
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:sheetData>"
        "<x:row r=\"2\"><x:c r=\"A2\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B2\" t=\"s\"><x:v>1</x:v>"
        "</x:c><x:c r=\"C2\" t=\"inlineStr\"><x:is><x:t>password</x:t></x:is></x:c>"
        "<x:c r=\"D2\" t=\"inlineStr\"><x:is><x:r><x:t>jo</x:t></x:r><x:r><x:t>bs</x:t></x:r>"
        "</x:is></x:c><x:c r=\"E2\" t=\"inlineStr\"><x:is><x:t>year</x:t></x:is></x:c></x:row>"
        "<x:row r=\"3\"><x:c r=\"A3\" t=\"s\"><x:v>2</x:v></x:c><x:c r=\"B3\" "
        "t=\"inlineStr\"><x:is>"
        "<x:t xml:space=\"preserve\"> acme </x:t></x:is></x:c><x:c r=\"D3\" t=\"inlineStr\"><x:is>"
        "<x:t>gstr1</x:t></x:is></x:c><x:c r=\"E3\" t=\"inlineStr\"><x:is><x:t>2023-24</x:t>"
        "</x:is></x:c></x:row>"
        "<x:row r=\"4\"><x:c r=\"E4\" t=\"str\"><x:f>\"2023-\"&amp;\"24\"</x:f><x:v>2023-24</x:v>"
        "</x:c><x:c r=\"D4\" t=\"inlineStr\"><x:is><x:t>drc3</x:t></x:is></x:c>"
        "<x:c r=\"A4\" t=\"inlineStr\"><x:is><x:t>Beta</x:t></x:is></x:c>"
        "<x:c r=\"C4\"><x:v>0.30000000000000004</x:v></x:c>"
        "<x:c r=\"B4\" t=\"inlineStr\"><x:is><x:t>beta</x:t></x:is></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    testing::writeZip(file, workbookParts(sheet, sharedStrings));
    // Row 3 goes straight from B3 to D3, so counting cells instead of reading references would put
    // gstr1 in the password column. Its " acme " is trimmed in spite of xml:space. In row 4,
    // 0.30000000000000004 rounds to 0.3 at 15 digits.
    EXPECT_EQ(described(readClientsFile(file)),
              (std::vector<std::string>{"row 3|Acme|acme||gstr1|2023-24|(year)",
                                        "row 4|Beta|beta|0.3|drc3|2023-24|(year)"}));
}

// Covers both kinds of declared entity: one that names a file outside the workbook, and one whose
// replacement text stands in the DOCTYPE itself.
TEST(ClientsWorkbook, NeverExpandsAnEntityItsDoctypeDeclares) {
    testing::TempDir folder;
    const fs::path secret = folder.path() / "secret.txt";
    // The file really exists, so an expansion would show its text in the password field rather
    // than fail for want of a file.
    testing::writeFile(secret, "the secret");
    const fs::path file = folder.path() / "clients.xlsx";
    const std::string sheet =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE worksheet [<!ENTITY outside SYSTEM \"file://" +
        secret.generic_string() +
        "\"><!ENTITY many \"manymanymanymany\">]>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\">" +
        inlineCell("A1", "client") + inlineCell("B1", "username") + inlineCell("C1", "password") +
        inlineCell("D1", "jobs") + inlineCell("E1", "year") + "</row><row r=\"2\">" +
        inlineCell("A2", "Acme") + inlineCell("B2", "&many;") + inlineCell("C2", "&outside;") +
        inlineCell("D2", "gstr1") + inlineCell("E2", "2023-24") + "</row></sheetData></worksheet>";
    // An empty string table is enough, since each cell here holds its own inline text.
    testing::writeZip(file, workbookParts(sheet, "<sst/>"));
    // The references come back letter for letter as cell text, and the row still counts as a
    // client rather than being rejected.
    EXPECT_EQ(described(readClientsFile(file)),
              (std::vector<std::string>{"row 2|Acme|&many;|&outside;|gstr1|2023-24|(year)"}));
}

// One file that must be refused, with the parts of the error message that matter to the user.
struct BadWorkbook {
    const char* name;
    // The name the bytes are saved under. It need not fit the content: one case puts a compound
    // file under a .csv name and still expects to hear of an old Excel.
    const char* fileName;
    // The file's bytes, made in a folder the case may use.
    std::string (*bytes)(const fs::path& folder);
    // The message must begin with these words, so they include the file's name.
    std::string words;
    // May stand anywhere in the message; it is the advice on how to get a readable file.
    std::string whatToDo;
};

void PrintTo(const BadWorkbook& bad, std::ostream* out) {
    *out << bad.name;
}

// A well-formed workbook with a single header cell, returned as bytes for a case to spoil. It is
// written as whole.xlsx, a name no case uses for its own file.
std::string wholeWorkbook(const fs::path& folder) {
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\">" +
        inlineCell("A1", "client") + "</row></sheetData></worksheet>";
    testing::writeZip(folder / "whole.xlsx", workbookParts(sheet, "<sst/>"));
    return testing::fileText(folder / "whole.xlsx");
}

// Goes through a file because writeZip writes to a path; the test then saves the returned bytes
// again under the case's own name.
std::string zipOf(const fs::path& folder, const std::vector<testing::ZipEntry>& entries) {
    testing::writeZip(folder / "made.zip", entries);
    return testing::fileText(folder / "made.zip");
}

// The start of a compound file, and the UTF-16 name of a stream in its
// directory.
std::string compoundFile(const std::string& streamName) {
    // The 8 signature bytes and 504 zeros fill the 512-byte header of a compound file, so the
    // stream name starts at offset 512.
    std::string bytes = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
    // A zero byte after each character gives UTF-16 in little-endian order, for ASCII names only:
    // "Book" becomes 8 bytes, B 0 o 0 o 0 k 0.
    for (const char c : streamName) {
        bytes += c;
        bytes += '\0';
    }
    return bytes + std::string(512, '\0');
}

const std::vector<BadWorkbook> badWorkbooks = {
    {"TextUnderAWorkbooksName", "clients.xlsx",
     [](const fs::path&) { return std::string("client,username\r\nAcme,acme\r\n"); },
     "clients.xlsx is not an Excel workbook", "save it as \"Excel Workbook (.xlsx)\""},
    {"CutShort", "clients.xlsx",
     [](const fs::path& folder) {
         const std::string whole = wholeWorkbook(folder);
         // A ZIP keeps its directory at the end, so the first half still starts like a ZIP but
         // can't be opened as one. That is what separates "damaged or cut short" from "not an
         // Excel workbook".
         return whole.substr(0, whole.size() / 2);
     },
     "clients.xlsx is damaged or cut short", "copy it again"},
    {"ZipWithoutAWorkbook", "clients.xlsx",
     [](const fs::path& folder) {
         // The archive itself is sound, so the complaint must be about the missing workbook and
         // not about damage.
         return zipOf(folder, {{"readme.txt", "hello"}});
     },
     "clients.xlsx holds no sheet that Excel wrote",
     "save the client list from Excel as \"Excel Workbook (.xlsx)\""},
    {"WorkbookWithoutSheets", "list.xlsx",
     [](const fs::path& folder) {
         // Here the workbook part exists but lists no sheet, which must lead to the same words as
         // having no workbook at all.
         return zipOf(folder, {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}});
     },
     "list.xlsx holds no sheet that Excel wrote", "or as \"CSV UTF-8\""},
    {"ProtectedWithAPassword", "clients.xlsx",
     [](const fs::path&) { return compoundFile("EncryptionInfo"); },
     "clients.xlsx is protected with a password",
     "remove the password in Excel (File > Info > Protect Workbook)"},
    {"OldExcel", "clients.xls", [](const fs::path&) { return compoundFile("Workbook"); },
     "clients.xls is a workbook from an old Excel (.xls)",
     "save it as \"Excel Workbook (.xlsx)\" or as \"CSV UTF-8\""},
    {"OldExcelUnderANewName", "clients.csv", [](const fs::path&) { return compoundFile("Book"); },
     "clients.csv is a workbook from an old Excel (.xls)", "save it as"},
    {"PartUnpackingBeyondAnyList", "clients.xlsx",
     [](const fs::path& folder) {
         // The spaces alone pass the limit by one byte, and the tags add 23 more. The limit is
         // taken from WorkbookParts, so the case follows when it changes.
         std::string sheet =
             "<worksheet>" + std::string(WorkbookParts::largestPart + 1, ' ') + "</worksheet>";
         // The sheet given here lands in xl/worksheets/list.xml, the part the expected message
         // names.
         auto parts = workbookParts(sheet, "<sst/>");
         return zipOf(folder, parts);
     },
     "clients.xlsx holds a part (xl/worksheets/list.xml) far larger than any client list",
     "save the list as \"CSV UTF-8\""},
};

class ClientsBadWorkbooks : public ::testing::TestWithParam<BadWorkbook> {};

TEST_P(ClientsBadWorkbooks, SaySoInOneSentenceNamingTheFile) {
    testing::TempDir folder;
    const fs::path file = folder.path() / GetParam().fileName;
    // The case's helpers work in this same folder, but under whole.xlsx and made.zip, so they
    // don't collide with the file under test.
    testing::writeFile(file, GetParam().bytes(folder.path()));
    try {
        readClientsFile(file);
        // Without this a read that succeeds would pass the test. An exception of another type is
        // not caught below and fails the test too.
        FAIL() << "no error";
    } catch (const ClientsFileError& error) {
        const std::string what = error.what();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check: a folder path before the file's name would fail it.
        EXPECT_EQ(what.rfind(GetParam().words, 0), 0u) << what;
        EXPECT_NE(what.find(GetParam().whatToDo), std::string::npos) << what;
        // A line break would split the message, which has to stay one line.
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(ClientsFile, ClientsBadWorkbooks, ::testing::ValuesIn(badWorkbooks),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(ClientsWorkbook, CopyWithoutPasswordsIsTheFirstSheetAsCsvWithItsRowNumbers) {
    if (!testing::canWriteOpenpyxlWorkbooks())
        GTEST_SKIP() << "no Python with openpyxl in this build (the Windows one)";
    testing::TempDir folder;
    const fs::path file = folder.path() / "clients.xlsx";
    // The header stands in row 2 and row 5 is left out, so the copy has to produce two blank lines
    // for the row numbers to agree.
    testing::writeOpenpyxlWorkbook(
        file, {{{"title", "Clients"},
                {"rows",
                 {{"2", {"client", "password", "username", "jobs", "year", "notes"}},
                  {"3", {"Acme", 12345678, "acme", "gstr1", "2023-24"}},
                  {"4", {"Shah, Sons", "p\"w", "shah", "gstr3b", "2023-24", "line\nbreak"}},
                  {"6", {"Beta", "kept", "beta", "drc3", "2023-24"}}}}}});
    const ClientsFile clients(file);
    EXPECT_TRUE(clients.isWorkbook());
    // The copy is placed beside the workbook and takes its name without the .xlsx ending.
    EXPECT_EQ(clients.copyWithoutPasswords(), folder.path() / "clients.without-passwords.csv");
    // The numbers are sheet rows, not positions among the clients: Acme and Shah lose their
    // passwords, while Beta in row 6 keeps "kept".
    const std::string copy = clients.textWithoutPasswords({3, 4});
    // After the byte order mark comes an empty line for row 1. Rows of five cells are filled up to
    // the header's six, hence the comma at the end of Acme's line, and fields with a comma or a
    // line break are quoted.
    EXPECT_EQ(copy, "\xEF\xBB\xBF"
                    "\r\n"
                    "client,password,username,jobs,year,notes\r\n"
                    "Acme,,acme,gstr1,2023-24,\r\n"
                    "\"Shah, Sons\",,shah,gstr3b,2023-24,\"line\nbreak\"\r\n"
                    "\r\n"
                    "Beta,kept,beta,drc3,2023-24,\r\n");
    // Reading the copy back must give the workbook's row numbers. The quoted line break makes Beta
    // the seventh line of text, yet it has to count as row 6.
    EXPECT_EQ(described(parseClientsText(copy)),
              (std::vector<std::string>{"row 3|Acme|acme||gstr1|2023-24|(year)",
                                        "row 4|Shah, Sons|shah||gstr3b|2023-24|(year)",
                                        "row 6|Beta|beta|kept|drc3|2023-24|(year)"}));
}

// LibreOffice's own save of a CSV list, as a practice may make its workbook:
// digits become a number cell, an ISO date a date cell in its own
// yyyy\-mm\-dd format.
TEST(ClientsWorkbook, ReadsLibreOfficesSaveAsItShowsIt) {
    // The shell's exit status tells whether soffice is on the path; anything but zero skips the
    // test instead of failing it.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no LibreOffice (soffice) here";
    testing::TempDir folder;
    const fs::path csv = folder.path() / "clients.csv";
    testing::writeFile(csv, "client,username,password,jobs,year,month\r\n"
                            "Acme,acme,12345678,gstr1,2023-24,April\r\n"
                            "Beta,beta,2023-04-01,gstr3b,2023-24,\r\n"
                            "Gamma,gamma,1.50,drc3,2023-24,\r\n");
    // A profile inside the temporary folder keeps the conversion apart from the user's settings
    // and from a LibreOffice already open. The result takes the CSV's base name, so it appears as
    // out/clients.xlsx.
    const std::string command =
        "soffice -env:UserInstallation=file://" + (folder.path() / "profile").generic_string() +
        " --headless --convert-to xlsx --outdir '" + (folder.path() / "out").string() + "' '" +
        csv.string() + "' >/dev/null 2>&1";
    // Stops here with the command shown, since the read below needs the converted file.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The date in the password column is accepted, as its format spells out what is shown. The
    // typed 1.50 was stored as a number, so its last zero is gone and 1.5 is read.
    EXPECT_EQ(described(readClientsFile(folder.path() / "out" / "clients.xlsx")),
              (std::vector<std::string>{"row 2|Acme|acme|12345678|gstr1|2023-24|april",
                                        "row 3|Beta|beta|2023-04-01|gstr3b|2023-24|(year)",
                                        "row 4|Gamma|gamma|1.5|drc3|2023-24|(year)"}));
}

TEST(CellText, NumbersAndDatesAsASpreadsheetShowsThem) {
    // Covers the edges of number text: 0.1 + 0.2 loses its rounding noise at 15 digits, negative
    // zero drops its sign, and 1e20 is written with an exponent.
    const struct {
        double value;
        const char* shown;
    } numbers[] = {{12345678, "12345678"},
                   {1.5, "1.5"},
                   {0.1 + 0.2, "0.3"},
                   {-0.0, "0"},
                   {-42, "-42"},
                   {1e20, "1e+20"},
                   {2.0 / 3, "0.666666666666667"}};
    for (const auto& number : numbers)
        EXPECT_EQ(shownNumber(number.value), number.shown) << number.value;

    // 45017 is 1 April 2023, a Saturday, in the 1900 epoch.
    const struct {
        // Whole days from the epoch, with the time of day as the fraction: 45017.75 is 18:00 on
        // the same date as 45017.
        double serial;
        // The two epochs lie 1462 days apart, so 43555 counted from 1904 is the same day as 45017
        // counted from 1900.
        bool epoch1904;
        const char* format;
        // Empty when the format shows a time or the serial is negative: shownDate then gives no
        // text at all rather than part of one.
        std::optional<std::string> shown;
    } dates[] = {
        {45017, false, "dd-mm-yyyy", "01-04-2023"},
        {45017, false, "mmmm", "April"},
        {45017.75, false, "[$-4009]d/m/yy", "1/4/23"},
        {45017, false, "dddd, d mmmm yyyy", "Saturday, 1 April 2023"},
        {45017, false, "yyyy\\-mm\\-dd", "2023-04-01"},
        {45017, false, "\"FY \"yyyy", "FY 2023"},
        {43555, true, "dd-mm-yyyy", "01-04-2023"},
        {61, false, "yyyy-mm-dd", "1900-03-01"},
        {45017, false, "dd-mm-yyyy hh:mm", std::nullopt},
        {45017, false, "[h]:mm", std::nullopt},
        {-1, false, "dd-mm-yyyy", std::nullopt},
    };
    for (const auto& day : dates)
        EXPECT_EQ(shownDate(day.serial, day.epoch1904, day.format), day.shown) << day.format;
    // Half a day is 12:00, which isoDate adds to the date.
    EXPECT_EQ(isoDate(45017.5, false), "2023-04-01 12:00");
    // The 1900 epoch counts a 29 February that the calendar never had. Serial 60 must give that
    // day, so that 61 comes out as 1 March in the table above.
    EXPECT_EQ(isoDate(60, false), "1900-02-29");
    // The locale tag in brackets and the text section after the semicolon must not hide the date
    // letters between them.
    EXPECT_TRUE(isDateFormat("[$-409]d-mmm-yy;@"));
    // The d, a, y and s of "days" are quoted text and the d of [Red] belongs to a colour, so
    // letters inside quotes and brackets must not count as date codes.
    EXPECT_FALSE(isDateFormat("#,##0.00 \"days\";[Red]-0"));
    EXPECT_FALSE(isDateFormat("General"));
}

} // namespace
} // namespace corvath::jobs::batch
