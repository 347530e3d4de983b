#include "app/Settings.h"

#include "os/AsciiText.h"
#include "os/Environment.h"
#include "os/Utf8Path.h"

namespace corvath {

namespace {
std::string nonEmptyOr(const std::string& name, const std::string& fallback) {
    auto value = os::environmentVariable(name);
    return value && !value->empty() ? *value : fallback;
}
} // namespace

bool Settings::headless() const {
    return !debugHeadless || debugHeadless->empty() || *debugHeadless == "true";
}

std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    for (char c : text) {
        if (os::isAsciiSpace(c)) {
            if (!current.empty())
                arguments.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        arguments.push_back(std::move(current));
    return arguments;
}

Settings Settings::fromEnvironment(const std::filesystem::path& programFolder) {
    Settings settings;
    const auto configured = nonEmptyOr("CHROME_DRIVER_PATH", "");
    settings.chromeDriverPath =
        configured.empty() ? std::filesystem::absolute(programFolder / "..").lexically_normal()
                           : os::pathFromUtf8(configured);
    settings.debugHeadless = os::environmentVariable("DEBUG_HEADLESS");
    settings.chromeExtraArgs = splitArguments(nonEmptyOr("CHROME_EXTRA_ARGS", ""));
    settings.chromeBinary = nonEmptyOr("CHROME_BINARY", "");
    return settings;
}

} // namespace corvath
