#include "app/UserDetails.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using corvath::LoginFileNotFound;
using corvath::UserDetails;
using corvath::testing::TempFolder;

namespace {

using Field = std::optional<std::string>;

struct LoginCase {
    const char* name;
    std::string fileText;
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
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST(LoginFile, MissingFileFailsWithNotFound) {
    TempFolder folder;
    EXPECT_THROW(UserDetails(folder.path() / "Login2.txt"), LoginFileNotFound);
}

TEST(LoginFile, UnreadableFileIsReadQuietlyAsEmpty) {
    // A folder in the login file's place exists but cannot be read as text.
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "Login2.txt");
    const UserDetails details(folder.path() / "Login2.txt");
    EXPECT_EQ(details.username, std::nullopt);
    EXPECT_EQ(details.period, std::nullopt);
}

} // namespace
