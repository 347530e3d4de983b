#pragma once

// For test targets that link the browser library and define
// CORVATH_CHROMEDRIVER, the ChromeDriver the build found.

#include "browser/BrowserLaunch.h"
#include "tests/support/ChromeTestHome.h"

#include <filesystem>

namespace corvath::testing {

inline std::filesystem::path chromeDriverExecutable() {
    return CORVATH_CHROMEDRIVER;
}

// A headless test browser living in `home`, saving into `downloadFolder`.
inline browser::LaunchOptions testLaunchOptions(const ChromeTestHome& home,
                                                const std::filesystem::path& downloadFolder) {
    browser::LaunchOptions options;
    options.headless = true;
    options.downloadFolder = downloadFolder;
    options.extraArgs = ChromeTestHome::chromeArguments();
    options.driverEnvironment = home.environment();
    return options;
}

inline browser::LaunchOptions testLaunchOptions(const ChromeTestHome& home) {
    return testLaunchOptions(home, home.downloadFolder());
}

} // namespace corvath::testing
