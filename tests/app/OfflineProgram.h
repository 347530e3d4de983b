#pragma once

#include "TempFolder.h"
#include "tests/support/ChromeTestHome.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/SpawnedProcess.h"

#include <filesystem>
#include <string>

namespace corvath::testing {

// Prepares the built program's start on Qt's offscreen platform with
// `profile` as the user's profile folder, which gets a GSTR-3B login record
// and a settings file naming ChromeDriver and the test browser's arguments.
// Nothing listens on the portal host it names: the browser starts, and its
// first page fails to load. Start it with SpawnedProcess({CORVATH_EXECUTABLE},
// options).
inline SpawnedProcess::Options offlineProgramOptions(const TempFolder& profile,
                                                     const std::filesystem::path& standardOutput) {
    profile.write("Torvane/Login2.txt", "gstr3b,user,pass,2023-24,\r\n");
    profile.write("Torvane/config.env",
                  std::string("CHROME_DRIVER_PATH=") + CORVATH_CHROMEDRIVER + "\n" +
                      "CHROME_EXTRA_ARGS=" + ChromeTestHome::chromeArgumentsLine() + "\n" +
                      "PORTAL_SERVICES_HOST=127.0.0.1:9\n");
    SpawnedProcess::Options options;
    options.environment = programEnvironment(profile.path());
    options.environment.set("QT_QPA_PLATFORM", "offscreen");
    options.standardOutput = standardOutput;
    return options;
}

} // namespace corvath::testing
