#pragma once

#include <optional>
#include <string>

namespace corvath::os {

// No value when the variable is not set; empty text when it is set empty.
std::optional<std::string> environmentVariable(const std::string& name);

// Sets the variable only when the process does not have it yet, so what the
// caller's shell exported always wins over a settings file.
void setEnvironmentVariableIfUnset(const std::string& name, const std::string& value);

} // namespace corvath::os
