#include "app/SettingsFile.h"

#include "app/TextRules.h"
#include "os/Environment.h"

#include <fstream>
#include <sstream>

namespace corvath {

namespace {
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}
} // namespace

std::map<std::string, std::string> parseSettingsText(const std::string& text) {
    std::map<std::string, std::string> settings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string content = strip(line);
        if (content.empty() || content.front() == '#')
            continue;
        if (content.rfind("export ", 0) == 0)
            content = strip(content.substr(7));
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = strip(content.substr(0, equals));
        if (key.empty())
            continue;
        settings[key] = unquoted(strip(content.substr(equals + 1)));
    }
    return settings;
}

void loadSettingsFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    for (const auto& [key, value] : parseSettingsText(text.str()))
        os::setEnvironmentVariableIfUnset(key, value);
}

} // namespace corvath
