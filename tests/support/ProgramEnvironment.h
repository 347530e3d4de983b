#pragma once

#include "tests/support/SpawnedProcess.h"

#include <filesystem>

namespace corvath::testing {

// The environment the built program starts with in a test: this process's
// own without any of the program's settings, so only the settings file the
// test writes counts, and `profile` as the user's profile folder.
inline ChildEnvironment programEnvironment(const std::filesystem::path& profile) {
    ChildEnvironment environment = ChildEnvironment::inherited();
    for (const char* name :
         {"CHROME_DRIVER_PATH", "DEBUG_HEADLESS", "CHROME_EXTRA_ARGS", "CHROME_BINARY",
          "PORTAL_SERVICES_HOST", "PORTAL_RETURNS_HOST", "GSTR2B_HOST", "PORTAL_CA_FILE"})
        environment.remove(name);
    environment.set("HOME", profile.string()).set("USERPROFILE", profile.string());
    return environment;
}

} // namespace corvath::testing
