// Windows only: the installed Chrome's version comes from the uninstall key
// through `reg query`, run by the command shell.

#include "os/ChromeVersionQuery.h"
#include "tests/support/ChromeUninstallKey.h"

#include <gtest/gtest.h>

#include <string>

using corvath::testing::ChromeUninstallKey;

namespace {

TEST(RegistryVersionQueryTest, OutputHoldsTheDisplayVersionOfTheUninstallKey) {
    ChromeUninstallKey key(L"124.0.6367.91");
    const std::string output = corvath::os::chromeVersionQueryOutput({});
    EXPECT_NE(output.find("DisplayVersion"), std::string::npos) << output;
    EXPECT_NE(output.find("124.0.6367.91"), std::string::npos) << output;
}

TEST(RegistryVersionQueryTest, NoKeyGivesNoVersion) {
    ChromeUninstallKey::remove();
    const std::string output = corvath::os::chromeVersionQueryOutput({});
    EXPECT_EQ(output.find("DisplayVersion"), std::string::npos) << output;
}

} // namespace
