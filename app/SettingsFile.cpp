#include "app/SettingsFile.h"

#include "app/TextFile.h"
#include "os/AsciiText.h"
#include "os/Environment.h"

#include <sstream>

namespace corvath {

namespace {
// The text after '=': a value in matching quotes is taken whole, whatever it
// holds; otherwise a '#' after white space starts a comment, as in .env files
// (so "#" inside a value, as in a URL fragment, needs no quotes).
std::string valueOf(const std::string& text) {
    const std::string value(os::asciiTrimmed(text));
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        const auto closing = value.find(value.front(), 1);
        if (closing != std::string::npos) {
            const auto rest = os::asciiTrimmed(std::string_view(value).substr(closing + 1));
            if (rest.empty() || rest.front() == '#')
                return value.substr(1, closing - 1);
        }
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '#' && os::isAsciiSpace(text[i - 1]))
            return std::string(os::asciiTrimmed(std::string_view(text).substr(0, i)));
    }
    return value;
}
} // namespace

std::map<std::string, std::string> parseSettingsText(const std::string& text) {
    std::map<std::string, std::string> settings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string content(os::asciiTrimmed(line));
        if (content.empty() || content.front() == '#')
            continue;
        if (content.rfind("export ", 0) == 0)
            content = std::string(os::asciiTrimmed(std::string_view(content).substr(7)));
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            continue;
        const auto key = os::asciiTrimmed(std::string_view(content).substr(0, equals));
        if (key.empty())
            continue;
        settings[std::string(key)] = valueOf(content.substr(equals + 1));
    }
    return settings;
}

void loadSettingsFile(const std::filesystem::path& file) {
    std::error_code error;
    // A dangling link counts as missing; anything else there must be readable.
    if (!std::filesystem::exists(file, error) && !std::filesystem::is_symlink(file, error))
        return;
    for (const auto& [key, value] : parseSettingsText(readTextFile(file)))
        os::setEnvironmentVariableIfUnset(key, value);
}

} // namespace corvath
