/*
 * Reads and adds process environment variables through the C library, handing each value back as a
 * copy that later environment changes cannot touch.
 */
#include "os/Environment.h"

#include <cstdlib>

namespace corvath::os {

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void setEnvironmentVariableIfUnset(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), /*overwrite=*/0);
}

} // namespace corvath::os
