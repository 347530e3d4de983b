/*
 * Checks how the text of a clients list turns into clients that can run and rows that are refused,
 * and how the same text is written back with its passwords cut out. Tables of whole files go
 * through parseClientsText, and the result is compared as lines of text made by described. A fault
 * in one row lands in the list's rejected rows beside the good ones, while a fault of the whole
 * file is thrown as ClientsFileError. The copy tests parse first, because the row numbers found
 * there tell clientsTextWithoutPasswords which cells to empty. One test reads from disk, where the
 * messages also name the file.
 */
#include "jobs/batch/ClientsFile.h"

#include "os/Utf8Path.h"
#include "tests/jobs/DescribedClients.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace corvath::jobs::batch {
namespace {

// The months a cell names, in the financial year's order.
std::string monthsOf(const ClientRow& client) {
    // Joins with single blanks and puts none before the first month. A client without named months
    // gives an empty text, which the month test at the end expects for a blank cell.
    std::string text;
    for (const auto& month : client.months)
        text += (text.empty() ? "" : " ") + month;
    return text;
}

// One file as raw bytes and the lines described must give for it: row number, label, user,
// password, jobs, year and month, with "(year)" where no month is named. Row numbers count
// records, not lines of text: the header is row 1, a line break inside quotes does not add a row,
// and a leading "sep=;" line is not counted. So Gamma is row 4 although Beta's note before it runs
// over two lines.
struct FileForm {
    // Becomes the end of the test's name, where gtest takes letters, digits and underscores and
    // wants no name twice.
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
};

// What a spreadsheet's two CSV saves and a text editor write.
const std::vector<FileForm> fileForms = {
    {"ExcelUtf8WithQuotedCommaQuoteAndLineBreak",
     "\xEF\xBB\xBF"
     "client,username,password,jobs,year,month,notes\r\n"
     "Acme,acme_user,\"pa,ss\"\"word\",gstr1,2023-24,April,\r\n"
     "Beta,beta_user,secret,\"gstr3b, drc3\",2024-25,,\"call first\r\nthen mail\"\r\n"
     "Gamma,gamma_user,g,GSTR1,2023-24,MARCH,\r\n",
     {"row 2|Acme|acme_user|pa,ss\"word|gstr1|2023-24|april",
      "row 3|Beta|beta_user|secret|gstr3b drc3|2024-25|(year)",
      "row 4|Gamma|gamma_user|g|gstr1|2023-24|march"}},
    {"ExcelWindows1252",
     "client,username,password,jobs,year\r\n"
     "Caf\xE9 Noir,cafe,pr\xEBs\x80,gstr1,2023-24\r\n",
     {"row 2|Caf\xC3\xA9 Noir|cafe|pr\xC3\xAB"
      "s\xE2\x82\xAC|gstr1|2023-24|(year)"}},
    {"SemicolonsFromADecimalCommaLocale",
     "\xEF\xBB\xBF"
     "client;username;password;jobs;year;month\r\n"
     "Acme;acme_user;a,b;\"gstr1;gstr3b\";2023-24;July\r\n",
     {"row 2|Acme|acme_user|a,b|gstr1 gstr3b|2023-24|july"}},
    {"ExcelSeparatorLine",
     "sep=;\r\n"
     "client;username;password;jobs;year\r\n"
     "Acme;acme_user;x;drc3;2022-23\r\n",
     {"row 2|Acme|acme_user|x|drc3|2022-23|(year)"}},
    {"EditorWithColumnsInAnotherOrderBlanksAndNoFinalLineEnd",
     " Year , JOBS,Client ,Password,UserName, extra\n"
     " 2023-24 , gstr1 + GSTR3B+gstr1 ,  Acme Ltd ,  pass word  ,acme, whatever\n"
     "2099-00,drc3,Zed,,zed,",
     {"row 2|Acme Ltd|acme|pass word|gstr1 gstr3b|2023-24|(year)",
      "row 3|Zed|zed||drc3|2099-00|(year)"}},
    {"BlankRowsSkippedButCounted",
     "client,username,password,jobs,year\n"
     "\n"
     ",,,,\n"
     "  ,\t, ,,\n"
     "Acme,acme,p,gstr1,2023-24\n"
     "\n",
     {"row 5|Acme|acme|p|gstr1|2023-24|(year)"}},
};

// Test names show the case's name, not its bytes.
void PrintTo(const FileForm& form, std::ostream* out) {
    *out << form.name;
}

class ClientsFileForms : public ::testing::TestWithParam<FileForm> {};

// described lists refused rows as well, so a row refused by mistake fails the comparison just as a
// wrong cell does.
TEST_P(ClientsFileForms, GivesEveryClientWithItsRow) {
    EXPECT_EQ(described(parseClientsText(GetParam().bytes)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(SpreadsheetAndEditor, ClientsFileForms, ::testing::ValuesIn(fileForms),
                         [](const auto& instance) { return std::string(instance.param.name); });

// A file before and after its passwords are cut out. Both texts are spelled out in full, so a
// changed line end, byte order mark or quote shows up as a difference.
struct CopyForm {
    const char* name;
    // Some literals are split in the middle of a word, as in "\xC9" "cole": a hex escape takes in
    // as many hex digits as follow, and the c would become part of the number.
    std::string original;
    // The original with the password cells of the rows that can run cut
    // out, written out by hand.
    std::string expected;
};

// The copy without passwords of each form the reader takes: every byte but
// the password cells' stays, so the copy opens as the file did.
const std::vector<CopyForm> copyForms = {
    {"Utf8MarkCrLfQuotedCommasQuotesAndLineBreaks",
     "\xEF\xBB\xBF"
     "client,username,password,jobs,year,notes\r\n"
     "\"Shah, Sons\",shah,\"pa,ss\"\"word\",gstr1,2023-24,\"call \"\"first\"\"\r\nthen mail\"\r\n"
     "Mehta,mehta,\"multi\r\nline\",\"gstr1, drc3\",2024-25,\r\n"
     "Bad,bad,kept,gstr9,2023-24,a row that cannot run keeps its password\r\n",
     "\xEF\xBB\xBF"
     "client,username,password,jobs,year,notes\r\n"
     "\"Shah, Sons\",shah,,gstr1,2023-24,\"call \"\"first\"\"\r\nthen mail\"\r\n"
     "Mehta,mehta,,\"gstr1, drc3\",2024-25,\r\n"
     "Bad,bad,kept,gstr9,2023-24,a row that cannot run keeps its password\r\n"},
    {"Utf8WithoutMarkLfBlanksKeptAndNoFinalLineEnd",
     "client,username,jobs,year,month,password\n"
     "Caf\xC3\xA9,cafe,gstr1,2023-24, april ,  pass word  \n"
     "Acme,acme,drc3,2023-24,may, \"quoted\" ",
     "client,username,jobs,year,month,password\n"
     "Caf\xC3\xA9,cafe,gstr1,2023-24, april ,\n"
     "Acme,acme,drc3,2023-24,may,"},
    {"Windows1252",
     "client,username,password,jobs,year\r\n"
     "Caf\xE9 Noir,cafe,pr\xEBs\x80,gstr1,2023-24\r\n"
     "\xC9"
     "cole,ecole,\xE9,gstr3b,2023-24\r\n",
     "client,username,password,jobs,year\r\n"
     "Caf\xE9 Noir,cafe,,gstr1,2023-24\r\n"
     "\xC9"
     "cole,ecole,,gstr3b,2023-24\r\n"},
    {"SeparatorLineWithoutMark",
     "sep=;\r\n"
     "client;username;password;jobs;year\r\n"
     "Acme;acme;\"x;y\";drc3;2022-23\r\n",
     "sep=;\r\n"
     "client;username;password;jobs;year\r\n"
     "Acme;acme;;drc3;2022-23\r\n"},
    {"SemicolonsWithMark",
     "\xEF\xBB\xBF"
     "client;username;password;jobs;year;month\r\n"
     "Acme;acme_user;a,b;\"gstr1;gstr3b\";2023-24;July\r\n",
     "\xEF\xBB\xBF"
     "client;username;password;jobs;year;month\r\n"
     "Acme;acme_user;;\"gstr1;gstr3b\";2023-24;July\r\n"},
    {"BlankRowsAndShortRowsStay",
     "\n"
     "client,username,password,jobs,year\n"
     "\n"
     ",,,,\n"
     "Acme,acme,p,gstr1,2023-24\n"
     "Short,short\n"
     "Empty,empty,,gstr1,2023-24\n"
     "\n",
     "\n"
     "client,username,password,jobs,year\n"
     "\n"
     ",,,,\n"
     "Acme,acme,,gstr1,2023-24\n"
     "Short,short\n"
     "Empty,empty,,gstr1,2023-24\n"
     "\n"},
};

// gtest finds PrintTo through the namespace of its argument, so it has to stay in the namespace of
// the struct.
void PrintTo(const CopyForm& form, std::ostream* out) {
    *out << form.name;
}

class CopyWithoutPasswords : public ::testing::TestWithParam<CopyForm> {};

// Cuts with the rows the parser accepted, then with no rows at all, so the test covers both what
// goes and what must stay.
TEST_P(CopyWithoutPasswords, IsTheOriginalWithOnlyThePasswordCellsEmptied) {
    const std::string& original = GetParam().original;
    // The rows whose passwords go into the store, as the move picks them.
    std::set<int> stored;
    // The loop holds a member of the returned temporary, and that keeps the whole list alive until
    // the loop ends. A refused row is not among the clients: in the first form rows 2 and 3 are
    // stored, while row 4 with its unknown job gstr9 is not and keeps its password.
    for (const auto& client : parseClientsText(original).clients)
        if (!client.password.empty())
            stored.insert(client.row);
    // Blanks and quotes around a password belong to its cell and go with it: ",  pass word  "
    // before the line end becomes a lone comma.
    EXPECT_EQ(clientsTextWithoutPasswords(original, stored), GetParam().expected);
    // With no rows to empty, the copy must equal the original byte for byte.
    EXPECT_EQ(clientsTextWithoutPasswords(original, {}), original);
}

INSTANTIATE_TEST_SUITE_P(EachFileForm, CopyWithoutPasswords, ::testing::ValuesIn(copyForms),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(ClientsFile, RejectsEachBadRowWithItsNumberAndEveryProblem) {
    // The numbers at the right are the rows the messages must name. Row 15 covers two lines
    // because of its quoted line break, yet Iota after it is row 16. The quote opened in row 18 is
    // never closed, so it swallows the Mu line, which therefore gets no message of its own.
    const std::string text = "client,username,password,jobs,year,month\r\n"
                             "Acme,acme,p,gstr1,2023-24,\r\n"           // 2: fine
                             "Beta,beta,p,gstr1 gstr9,2023-24,\r\n"     // 3
                             "Gamma,gamma,p,gstr1,2023-2025,\r\n"       // 4
                             "Delta, ,p,gstr1,2023-24,\r\n"             // 5
                             "ACME,other,p,gstr1,2023-24,\r\n"          // 6
                             "a/b,ab,p,gstr1,2023-24,\r\n"              // 7
                             "Eps,eps,p,gstr1,2023-24,Sept\r\n"         // 8
                             "Zeta,zeta,p, + ,2023-24,\r\n"             // 9
                             ",nolabel,p,gstr1,2023-24,\r\n"            // 10
                             "com1.txt,c,p,gstr1,2023-24,\r\n"          // 11
                             "Trail.,t,p,gstr1,2023-24,\r\n"            // 12
                             "Eta,,p,gstr7,2023-25,Smarch\r\n"          // 13: every problem at once
                             "Theta,theta,p,gstr1,2023-34,\r\n"         // 14: the wrong next year
                             "\"Multi\r\nLine\",m,p,gstr1,2023-24,\r\n" // 15: a control character
                             "Iota,iota,p,gstr1,,\r\n"                  // 16
                             "Kappa,kappa,p,gstr1,2023-24,\r\n"         // 17: fine
                             "Lambda,lam,\"never closed,gstr1,2023-24,\r\n" // 18
                             "Mu,mu,p,gstr1,2023-24,\r\n";                  // inside row 18's quote
    const ClientsList list = parseClientsText(text);
    // Clients come first and refused rows after them, each group in file order. Row 13 shows that
    // checking goes on after the first problem: its four reasons stand in one message, joined by
    // semicolons. Row 14 has the right shape but is refused because 2023 must be followed by 24; a
    // year may cross the century, as 2099-00 does in the forms above.
    EXPECT_EQ(described(list),
              (std::vector<std::string>{
                  "row 2|Acme|acme|p|gstr1|2023-24|(year)",
                  "row 17|Kappa|kappa|p|gstr1|2023-24|(year)",
                  "rejected row 3: unknown job \"gstr9\"",
                  "rejected row 4: the year \"2023-2025\" is not like 2023-24",
                  "rejected row 5: no user name",
                  "rejected row 6: the label \"ACME\" is used by row 2 too",
                  "rejected row 7: the label \"a/b\" cannot be a folder name (it holds \"/\")",
                  "rejected row 8: unknown month \"Sept\" (write the month's English name, like "
                  "April, or a quarter of the financial year, like Q1)",
                  "rejected row 9: no jobs",
                  "rejected row 10: no label in the client column",
                  "rejected row 11: the label \"com1.txt\" cannot be a folder name (COM1 is a "
                  "name Windows keeps for a device)",
                  "rejected row 12: the label \"Trail.\" cannot be a folder name (it ends in a "
                  "dot)",
                  "rejected row 13: no user name; unknown job \"gstr7\"; the year \"2023-25\" is "
                  "not like 2023-24; unknown month \"Smarch\" (write the month's English name, "
                  "like April, or a quarter of the financial year, like Q1)",
                  "rejected row 14: the year \"2023-34\" is not like 2023-24",
                  "rejected row 15: the label \"Multi\\x0D\\x0ALine\" cannot be a folder name (it "
                  "holds a control character)",
                  "rejected row 16: no year",
                  "rejected row 18: a quote opened in this row is not closed before the end of "
                  "the file",
              }));
    // Rows 3 to 16 make 14, and row 18 is the fifteenth. This must hold before the list is indexed
    // below.
    ASSERT_EQ(list.rejected.size(), 15u);
    // The refused rows start at row 3, so index 3 is row 6 and index 7 is row 10.
    EXPECT_EQ(list.rejected[3].row, 6);
    // The label is kept as the file spells it, although the comparison that refused it ignores
    // case.
    EXPECT_EQ(list.rejected[3].label, "ACME");
    // Row 10 has an empty client cell, so there is no label to give and its row number has to
    // identify it.
    EXPECT_EQ(list.rejected[7].label, "");
}

TEST(ClientsFile, RefusesLabelsNoFolderCanHave) {
    // Covers the dot names, characters Windows forbids, device names in mixed case and with
    // extensions, and a length one over the limit of 100. The doubled quote in a""b is CSV
    // spelling: inside a quoted cell it reads as a single quote.
    const std::vector<std::string> badLabels = {".",
                                                "..",
                                                "a\\b",
                                                "a:b",
                                                "a*b",
                                                "a?b",
                                                "a\"\"b",
                                                "a<b",
                                                "a>b",
                                                "a|b",
                                                "CON",
                                                "prn",
                                                "Aux.log",
                                                "NUL.tar.gz",
                                                "lpt9",
                                                "COM1 ",
                                                std::string(101, 'x')};
    for (const auto& label : badLabels) {
        // A cell with a quote in it has to be quoted to be valid CSV. The one ending in a blank is
        // quoted because blanks around a bare cell are trimmed, and "COM1 " would then test no
        // more than plain COM1.
        const bool quotedCell = label.find('"') != std::string::npos || label.back() == ' ';
        const std::string cell = quotedCell ? "\"" + label + "\"" : label;
        const ClientsList list = parseClientsText("client,username,password,jobs,year\n" + cell +
                                                  ",u,p,gstr1,2023-24\n");
        // The other cells of the row are good, so the label alone can be the reason. The count is
        // asserted first because the next check reads element 0.
        ASSERT_EQ(list.rejected.size(), 1u) << label;
        EXPECT_NE(list.rejected[0].reason.find("cannot be a folder name"), std::string::npos)
            << list.rejected[0].reason;
    }
    // Near misses that Windows takes.
    const ClientsList fine = parseClientsText(
        "client,username,password,jobs,year\n"
        "CONSOLE,u,p,gstr1,2023-24\nCOM10,u,p,gstr1,2023-24\n.hidden,u,p,gstr1,2023-24\n" +
        std::string(100, 'y') + ",u,p,gstr1,2023-24\n");
    // CONSOLE merely begins with a device name, COM10 has one digit too many, .hidden has its dot
    // at the start and not at the end, and 100 letters are exactly the longest label allowed.
    EXPECT_EQ(fine.clients.size(), 4u);
    EXPECT_TRUE(fine.rejected.empty());
}

TEST(ClientsFile, ComparesLabelsAsWindowsComparesFolderNames) {
    // The first two labels differ in the case of an accented letter, C3 A9 against C3 89 in UTF-8,
    // so folding ASCII letters alone would miss that they are the same. The third has a plain e
    // and must stay a different label.
    const ClientsList list = parseClientsText("client,username,password,jobs,year\n"
                                              "Caf\xC3\xA9,a,p,gstr1,2023-24\n"
                                              "CAF\xC3\x89,b,p,gstr1,2023-24\n"
                                              "Cafe,c,p,gstr1,2023-24\n");
    // The earlier row keeps the label and the later one is refused, with the number of the row it
    // clashes with.
    EXPECT_EQ(described(list), (std::vector<std::string>{
                                   "row 2|Caf\xC3\xA9|a|p|gstr1|2023-24|(year)",
                                   "row 4|Cafe|c|p|gstr1|2023-24|(year)",
                                   "rejected row 3: the label \"CAF\xC3\x89\" is used by row 2 too",
                               }));
}

// A huge cell, pasted by mistake, is refused and shown cut short: neither
// the log nor the report gets a copy of it.
TEST(ClientsFile, AHugeCellIsRefusedAndShownCutShort) {
    // 5 * 1024 * 1024 is 5242880, the number the messages must show. The letter x takes one byte,
    // so bytes and characters agree here.
    const std::string huge(5 * 1024 * 1024, 'x');
    // Row 2 has the huge text as its label and row 3 as its user name, so the limit is tested on
    // two columns.
    const ClientsList list = parseClientsText("client,username,password,jobs,year\n" + huge +
                                              ",a,p,gstr1,2023-24\nAcme," + huge +
                                              ",p,gstr1,2023-24\n");
    ASSERT_TRUE(list.clients.empty());
    ASSERT_EQ(list.rejected.size(), 2u);
    // The first 100 characters, then an ellipsis (E2 80 A6 in UTF-8) inside the closing quote,
    // then the full length.
    const std::string shownStart = "\"" + std::string(100, 'x') + "\xE2\x80\xA6\" (5242880 characters)";
    // The label is shortened in the same way as in the reason, but without the quotes.
    EXPECT_EQ(list.rejected[0].label, std::string(100, 'x') + "\xE2\x80\xA6 (5242880 characters)");
    EXPECT_EQ(list.rejected[0].reason,
              "row 2: the client cell holds 5242880 characters, more than any client needs (1000 "
              "at most): " +
                  shownStart);
    // Only the user name of this row is too long, so its label comes through whole.
    EXPECT_EQ(list.rejected[1].label, "Acme");
    EXPECT_EQ(list.rejected[1].reason,
              "row 3: the username cell holds 5242880 characters, more than any username needs "
              "(1000 at most): " +
                  shownStart);
}

// A file that cannot be used at all, with a part of the message it must give. Matching a part
// leaves the rest of the wording free to change.
struct WholeFileProblem {
    const char* name;
    std::string bytes;
    std::string words;
};

void PrintTo(const WholeFileProblem& problem, std::ostream* out) {
    *out << problem.name;
}

class ClientsFileWholeProblems : public ::testing::TestWithParam<WholeFileProblem> {};

TEST_P(ClientsFileWholeProblems, ThrowsWithWords) {
    // Catches by hand because the message matters as well as the type. FAIL leaves the function
    // when nothing is thrown, and an exception of another type passes the handler and fails the
    // test in gtest.
    try {
        parseClientsText(GetParam().bytes);
        FAIL() << "no error";
    } catch (const ClientsFileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().words), std::string::npos)
            << error.what();
    }
}

// The UTF-16 cases give std::string a length because their bytes hold zeros, and a string built
// from the bare literal would stop at the first one: 2 bytes of mark and 7 characters of 2 bytes
// make 16. A row of blanks and separators counts as blank, so a file of such rows "is empty",
// while a header with nothing usable below it gets the message about having no clients.
INSTANTIATE_TEST_SUITE_P(
    ClientsFile, ClientsFileWholeProblems,
    ::testing::Values(
        WholeFileProblem{"Empty", "", "is empty"},
        WholeFileProblem{"OnlyMarkAndBlankLines", "\xEF\xBB\xBF\r\n ,\r\n\r\n", "is empty"},
        WholeFileProblem{"OnlySeparatorLine", "sep=;\r\n", "is empty"},
        WholeFileProblem{"UserNameMisspelt",
                         "client,user,password,jobs,year,month\nA,a,p,gstr1,2023-24,\n",
                         "has no column \"username\""},
        WholeFileProblem{"SeveralNamed", "client;jobs\n",
                         "has no column \"username\", \"password\", \"year\""},
        WholeFileProblem{"ColumnTwice", "client,username,password,jobs,year,Client\n",
                         "names the column \"client\" twice"},
        WholeFileProblem{"HeaderOnly", "client,username,password,jobs,year\r\n\r\n,,,,\r\n",
                         "The list has no clients"},
        // Excel's "Unicode Text": UTF-16 little-endian with its mark, and a
        // big-endian file without one.
        WholeFileProblem{"Utf16WithMark",
                         std::string("\xFF\xFE"
                                     "c\0l\0i\0e\0n\0t\0\t\0",
                                     16),
                         "is UTF-16 text (Excel's \"Unicode Text\")"},
        WholeFileProblem{"Utf16BigEndianWithoutMark", std::string("\0c\0l\0i\0e", 8),
                         "save it from Excel as \"CSV UTF-8\" or as a workbook"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(ClientsFile, ReadsTheFileFromDisk) {
    testing::TempDir folder;
    // A non-ASCII file name: on Windows it must not go through the ANSI
    // code page.
    const auto file = folder.path() / os::pathFromUtf8("clients-\xC3\xA9t\xC3\xA9.csv");
    // The content is Windows-1252, where E9 is one byte, and it must come back as the two UTF-8
    // bytes C3 A9. So reading from disk goes through the same detection as the forms above.
    testing::writeFile(file, "client,username,password,jobs,year\r\nCaf\xE9,u,p,drc3,2023-24\r\n");
    EXPECT_EQ(described(readClientsFile(file)),
              (std::vector<std::string>{"row 2|Caf\xC3\xA9|u|p|drc3|2023-24|(year)"}));

    // A missing file must give a ClientsFileError with the file's name, not the bare error of a
    // failed open.
    try {
        readClientsFile(folder.path() / "missing.csv");
        FAIL() << "no error for a missing file";
    } catch (const ClientsFileError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.csv does not exist"), std::string::npos)
            << error.what();
    }
    try {
        // TempDir's own path is a folder that surely exists, so this reaches a different message
        // from the missing file.
        readClientsFile(folder.path());
        FAIL() << "no error for a folder";
    } catch (const ClientsFileError& error) {
        EXPECT_NE(std::string(error.what()).find("is a folder"), std::string::npos) << error.what();
    }
    const auto headerOnly = folder.path() / "header.csv";
    testing::writeFile(headerOnly, "client,username,jobs,year\r\n");
    try {
        readClientsFile(headerOnly);
        FAIL() << "no error for a missing column";
    } catch (const ClientsFileError& error) {
        EXPECT_NE(std::string(error.what()).find("has no column \"password\""), std::string::npos)
            << error.what();
        // The text alone has no file name, so the reader must add it to a problem found while
        // parsing.
        EXPECT_NE(std::string(error.what()).find("header.csv"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace corvath::jobs::batch

namespace corvath::jobs::batch {
namespace {

// Runs one client through different month cells and checks both views of the result: months, the
// full list, and month, which is set when exactly one month is named.
TEST(ClientsFile, AMonthCellMayNameSeveralMonthsOrAQuarter) {
    const struct {
        // Words may be separated by blanks, commas, semicolons or plus signs, in any case, and a
        // quarter may stand beside a month.
        const char* cell;
        // The order is that of a financial year starting in April, whatever the cell's order: "q4,
        // april" gives april first and then january to march. A month named twice appears once.
        const char* months;
        // What month must hold, with "(year)" or "(several)" standing for an unset value.
        const char* single;
    } cases[] = {
        {"", "", "(year)"},
        {"May", "may", "may"},
        {"june april MAY", "april may june", "(several)"},
        {"Q1", "april may june", "(several)"},
        {"q4, april", "april january february march", "(several)"},
        {"march+february;january", "january february march", "(several)"},
        {"april april", "april", "april"},
    };
    for (const auto& c : cases) {
        // The cell is put in quotes so that a comma in it, as in "q4, april", does not start a new
        // column.
        const auto list = parseClientsText(std::string("client,username,password,jobs,year,month\n"
                                                       "A,a,p,gstr3b,2023-24,\"") +
                                           c.cell + "\"\n");
        ASSERT_EQ(list.clients.size(), 1U) << c.cell;
        EXPECT_EQ(monthsOf(list.clients[0]), c.months) << c.cell;
        // An unset month has two meanings, and the size of months tells them apart: none named is
        // the whole year, more than one is several. For "april april" the list has one entry, so
        // month is set and the placeholder is not used.
        EXPECT_EQ(list.clients[0].month.value_or(list.clients[0].months.size() > 1 ? "(several)"
                                                                                   : "(year)"),
                  c.single)
            << c.cell;
    }
    // One unknown word refuses the row although may beside it is valid; otherwise the client would
    // run for fewer months than its cell asks for.
    const auto bad = parseClientsText("client,username,password,jobs,year,month\n"
                                      "A,a,p,gstr3b,2023-24,Q5 may\n");
    ASSERT_EQ(bad.rejected.size(), 1U);
    // The message quotes the bad word alone, not the whole cell, so the reader sees which part to
    // correct.
    EXPECT_NE(bad.rejected[0].reason.find("unknown month \"Q5\""), std::string::npos);
}

} // namespace
} // namespace corvath::jobs::batch
