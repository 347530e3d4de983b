/*
 * Writes small login files into a fresh temporary folder, builds a UserDetails from each path and
 * checks what the constructor reads or throws. A table-driven suite pins how the comma-separated
 * record maps to the five fields. The plain tests cover a missing file, the accepted encodings,
 * inputs that are not readable text, the size limit and module types that would lead out of the
 * data folder. Each case gets its own TempFolder, so the same file name can be used again without
 * one case seeing another's file.
 */
#include "app/UserDetails.h"
#include "TempFolder.h"
#include "app/FileLocations.h"
#include "app/InputError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using corvath::LoginFileNotFound;
using corvath::UserDetails;
using corvath::testing::TempFolder;

namespace {

using Field = std::optional<std::string>;

// One row of the table: the file's exact text and the five fields expected from it.
struct LoginCase {
    const char* name;
    std::string fileText;
    // Unset and empty are different results. Nothing between two commas leaves the field unset,
    // while blanks between them are trimmed to an empty string that is set.
    Field module_type, username, password, financial_year, period;
};

class LoginFileTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginFileTest, FillsFieldsByTheirRules) {
    const LoginCase& c = GetParam();
    TempFolder folder;
    const UserDetails details(folder.write("Login2.txt", c.fileText));
    EXPECT_EQ(details.module_type, c.module_type);
    EXPECT_EQ(details.username, c.username);
    EXPECT_EQ(details.password, c.password);
    EXPECT_EQ(details.financial_year, c.financial_year);
    EXPECT_EQ(details.period, c.period);
}

const std::nullopt_t none = std::nullopt;

// Module type and period are trimmed and lowercased; user name and password are only trimmed.
// Commas alone separate fields, so a password "pa,ss" pushes "ss" into the year. Line ends do not
// end the record: "april\r\nnext line,more" gives the period "april\nnext line", and "more" is a
// sixth field that is dropped. A line end closing the file does not count, so "2023-24,\r\n"
// leaves the period unset. An empty file still sets the module type, to an empty string.
INSTANTIATE_TEST_SUITE_P(
    Records, LoginFileTest,
    ::testing::Values(
        LoginCase{"CrLfEnded", "gstr1,user1,Secret,2023-24,april\r\n", "gstr1", "user1", "Secret",
                  "2023-24", "april"},
        LoginCase{"CaseAndBlanks", " GSTR3B , User Name , PaSs Word ,2023-24, APRIL ", "gstr3b",
                  "User Name", "PaSs Word", "2023-24", "april"},
        LoginCase{"FourFields", "gstr1,u,p,2023-24\n", "gstr1", "u", "p", "2023-24", none},
        LoginCase{"ThreeFields", "gstr1,u,p", "gstr1", "u", "p", none, none},
        LoginCase{"OneField", "drc3", "drc3", none, none, none, none},
        LoginCase{"EmptyYearStillReadsPeriod", "gstr1,u,p,,May", "gstr1", "u", "p", none, "may"},
        LoginCase{"BlankYearAndPeriod", "gstr1,u,p,   ,   ", "gstr1", "u", "p", "", ""},
        LoginCase{"EmptyPeriodAfterLineEnd", "gstr1,u,p,2023-24,\r\n", "gstr1", "u", "p", "2023-24",
                  none},
        LoginCase{"CommaInPasswordShifts", "gstr1,u,pa,ss,2023-24", "gstr1", "u", "pa", "ss",
                  "2023-24"},
        LoginCase{"SecondLineJoinsPeriod", "gstr1,u,p,2023-24,april\r\nnext line,more", "gstr1",
                  "u", "p", "2023-24", "april\nnext line"},
        LoginCase{"LoneCrIsOneLineEnd", "gstr1,u,p,2023-24,june\rsecond", "gstr1", "u", "p",
                  "2023-24", "june\nsecond"},
        LoginCase{"SixthFieldIgnored", "gstr1,u,p,2023-24,july,extra", "gstr1", "u", "p", "2023-24",
                  "july"},
        LoginCase{"EmptyFile", "", "", none, none, none, none}),
    [](const ::testing::TestParamInfo<LoginCase>& instance) {
        // GoogleTest puts this into the test's name, so case names must be unique and consist of
        // letters, digits and underscores.
        return std::string(instance.param.name);
    });

TEST(LoginFile, MissingFileFailsWithNotFound) {
    TempFolder folder;
    // The folder exists and only the file is absent, so the exception is about the file itself.
    EXPECT_THROW(UserDetails(folder.path() / "Login2.txt"), LoginFileNotFound);
}

// "gstr3b,Jürgen,p€ss,2023-24,april" in UTF-16 with its byte order mark.
std::string utf16(bool bigEndian) {
    // U+1F511 lies above U+FFFF and takes two units, D83D and DD11, so decoding has to join a
    // surrogate pair.
    const std::u16string text = u"gstr3b,J\u00FCrgen,p\u20ACss\U0001F511,2023-24,april\r\n";
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Shifting and masking make the byte order independent of the machine. The euro sign,
        // 20AC, becomes AC 20 in little endian and 20 AC in big endian.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST(LoginFile, ReadsUtf8WithOrWithoutMarkAndUtf16WithItsMark) {
    const std::string utf8 =
        "gstr3b,J\xC3\xBCrgen,p\xE2\x82\xACss\xF0\x9F\x94\x91,2023-24,april\r\n";
    // The module type comes first in the file, so a byte order mark that was not dropped would
    // show up in that field.
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"UTF-8", utf8},
                                      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
                                      {"UTF-16 LE", utf16(false)},
                                      {"UTF-16 BE", utf16(true)}}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const UserDetails details(folder.write("Login2.txt", bytes));
        EXPECT_EQ(details.module_type, "gstr3b");
        EXPECT_EQ(details.username, "J\xC3\xBCrgen");
        EXPECT_EQ(details.password, "p\xE2\x82\xACss\xF0\x9F\x94\x91");
        EXPECT_EQ(details.period, "april");
    }
}

// `make` creates the unreadable entry at the given path; `reason` is a part of the message that
// the error must contain.
struct BadFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
};

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(LoginFile, WhatCannotBeTakenAsTextIsAnErrorNamingFileAndReason) {
    // Opening a pipe without a writer can block and /dev/zero never ends, so those two cases also
    // show that the file's kind is checked before its content is read. The lone surrogate passes
    // an explicit length of 6 to keep its zero bytes. The last case is 18 bytes of record plus
    // 65536 blanks, 18 over the limit.
    const std::vector<BadFile> cases{
        {"Latin1", [](const auto& f) { writeBytes(f, "gstr1,J\xFCrgen,p,2023-24,"); },
         "neither UTF-8 nor UTF-16"},
        {"Utf16OddLength", [](const auto& f) { writeBytes(f, "\xFF\xFEg\0s"); },
         "neither UTF-8 nor UTF-16"},
        {"Utf16LoneSurrogate",
         [](const auto& f) { writeBytes(f, std::string("\xFF\xFE\x00\xD8g\0", 6)); },
         "neither UTF-8 nor UTF-16"},
        {"Folder", [](const auto& f) { std::filesystem::create_directory(f); }, "folder"},
#ifndef _WIN32
        // Pipes and devices in the file system are Linux's.
        {"Fifo", [](const auto& f) { ::mkfifo(f.c_str(), 0600); }, "not a regular file"},
        {"Device", [](const auto& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a regular file"},
#endif
        {"TooLarge",
         [](const auto& f) { writeBytes(f, "gstr1,u,p,2023-24," + std::string(64 * 1024, ' ')); },
         "larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / "Login2.txt";
        c.make(file);
        try {
            UserDetails details(file);
            ADD_FAILURE() << "read without error";
        } catch (const corvath::UnreadableInputFile& failure) {
            // The message must name both the file and the reason, since the same exception type
            // covers every case here.
            const std::string text = failure.what();
            EXPECT_NE(text.find(file.string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

TEST(LoginFile, AFileOfExactlyTheLimitIsRead) {
    TempFolder folder;
    // The record is 18 bytes, so 65518 blanks bring the file to exactly 65536. They form the
    // period, which is therefore set but empty.
    const std::string record = "gstr1,u,p,2023-24,";
    const auto file =
        folder.write("Login2.txt", record + std::string(64 * 1024 - record.size(), ' '));
    EXPECT_EQ(UserDetails(file).period, "");
}

TEST(LoginFile, AModuleTypeThatWouldLeaveTheDataFolderIsRefused) {
    // Separators of both kinds, drive prefixes, the parent folder and a control character are
    // refused on every platform.
    for (const char* type : {"../../escape", "a/b", "a\\b", "c:", "C:x", "..", "gstr\x01"}) {
        SCOPED_TRACE(type);
        TempFolder folder;
        const auto file = folder.write("Login2.txt", std::string(type) + ",u,p,2023-24,");
        try {
            UserDetails details(file);
            ADD_FAILURE() << "accepted";
        } catch (const corvath::UnsafeModuleType& failure) {
            EXPECT_NE(std::string(failure.what()).find("module type"), std::string::npos);
        }
        // FileLocations makes the same check by itself, so a module type that did not come through
        // UserDetails is refused too.
        EXPECT_THROW(corvath::FileLocations(folder.path()).downloadFolder(type),
                     corvath::UnsafeModuleType);
    }
    // A dot inside a name is allowed: "a.b" passes although ".." does not.
    for (const char* type : {"gstr1", "gstr3b", "drc3", "cmp08", "a.b"}) {
        TempFolder folder;
        EXPECT_EQ(UserDetails(folder.write("Login2.txt", std::string(type) + ",u,p,,")).module_type,
                  type);
    }
}

} // namespace
