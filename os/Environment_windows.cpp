#include "os/Environment.h"

#include <cstdlib>

namespace corvath::os {

std::optional<std::string> environmentVariable(const std::string& name) {
    char* value = nullptr;
    std::size_t length = 0;
    if (_dupenv_s(&value, &length, name.c_str()) != 0 || value == nullptr)
        return std::nullopt;
    std::string result(value);
    std::free(value);
    return result;
}

void setEnvironmentVariableIfUnset(const std::string& name, const std::string& value) {
    if (environmentVariable(name))
        return;
    _putenv_s(name.c_str(), value.c_str());
}

} // namespace corvath::os
