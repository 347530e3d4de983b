/*
 * Reduces raw text about the installed Chrome to a bare version, and a version to a driver file
 * name. The parser is chosen at compile time: the registry one on Windows, the word scanner
 * elsewhere. A parser that finds nothing returns empty text, which driverFileName accepts.
 */
#include "browser/ChromeVersion.h"

#include "os/AsciiText.h"
#include "os/ChromeVersionQuery.h"
#include "os/Utf8Path.h"

namespace corvath::browser {

namespace {
bool isVersionCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}
} // namespace

std::string parseRegistryVersion(std::string_view queryOutput) {
    constexpr std::string_view marker = "DisplayVersion    REG_SZ";
    const auto at = queryOutput.rfind(marker);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = queryOutput.substr(at + marker.size());
    // CR LF and a lone CR end a line as LF does.
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    return std::string(os::asciiTrimmed(rest));
}

std::string parseVersionOutput(std::string_view output) {
    size_t pos = 0;
    while (pos < output.size()) {
        const auto start = output.find_first_not_of(os::asciiSpaces, pos);
        if (start == std::string_view::npos)
            break;
        auto end = output.find_first_of(os::asciiSpaces, start);
        if (end == std::string_view::npos)
            end = output.size();
        const std::string_view word = output.substr(start, end - start);
        // The word starts at a non-space, so it is never empty and front() is valid. One foreign
        // character rejects the whole word: "v120" is passed over.
        bool versionLike = word.front() >= '0' && word.front() <= '9';
        for (const char c : word)
            versionLike = versionLike && isVersionCharacter(c);
        if (versionLike)
            return std::string(word);
        pos = end;
    }
    return {};
}

std::string driverFileName(const std::string& chromeVersion) {
#ifdef _WIN32
    constexpr const char* suffix = "chromedriver.exe";
#else
    constexpr const char* suffix = "chromedriver";
#endif
    if (chromeVersion.empty())
        return suffix;
    // Without a dot, find gives npos and substr keeps the whole text, so "120.0.6099.130" and
    // "120" both yield "120_" before the suffix.
    return chromeVersion.substr(0, chromeVersion.find('.')) + "_" + suffix;
}

std::string fetch_version(const std::string& chromeBinary) {
    const std::string output = os::chromeVersionQueryOutput(os::pathFromUtf8(chromeBinary));
#ifdef _WIN32
    return parseRegistryVersion(output);
#else
    return parseVersionOutput(output);
#endif
}

} // namespace corvath::browser
