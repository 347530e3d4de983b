#pragma once

#include "tests/support/SpawnedProcess.h"

#include <filesystem>

namespace corvath::testing {

// The environment the built program starts with in a test: this process's
// own without any of the program's settings, so only the settings file the
// test writes counts, and `profile` as the user's profile folder. A driver
// fetch, should one be tried, goes to a loopback port where nothing listens,
// never out to Chrome for Testing.
inline ChildEnvironment programEnvironment(const std::filesystem::path& profile) {
    ChildEnvironment environment = ChildEnvironment::inherited();
    for (const char* name :
         {"CHROME_DRIVER_PATH", "DEBUG_HEADLESS", "CHROME_EXTRA_ARGS", "CHROME_BINARY",
          "PORTAL_SERVICES_HOST", "PORTAL_RETURNS_HOST", "GSTR2B_HOST", "PORTAL_CA_FILE",
          "CHROME_DRIVER_FETCH", "BATCH_SESSIONS", "BATCH_START_SPACING", "BATCH_CAPTCHA_WAIT"})
        environment.remove(name);
    environment.set("CHROME_DRIVER_DOWNLOADS", "https://127.0.0.1:9");
    environment.set("HOME", profile.string()).set("USERPROFILE", profile.string());
    return environment;
}

} // namespace corvath::testing
