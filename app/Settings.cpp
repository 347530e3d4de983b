/*
 * Reads the settings from environment variables and turns their raw text into numbers, durations
 * and flags. fromEnvironment() copies the text with defaults filled in, so the settings file must
 * be loaded into the environment before it runs. Numbers stay text until an accessor parses them.
 * A malformed number raises no error: the accessor falls back on the key's default.
 */
#include "app/Settings.h"

#include "app/SettingsKeys.h"
#include "os/AsciiText.h"
#include "os/Environment.h"
#include "os/Utf8Path.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace corvath {

namespace {
// An unset key and an empty one both stand for the key's default.
std::string valueOf(const SettingKey& key) {
    auto value = os::environmentVariable(std::string(key.name));
    return value && !value->empty() ? *value : std::string(key.defaultValue);
}
// A whole number of at least `least`, or none.
std::optional<long long> wholeNumber(std::string_view text, long long least) {
    long long value = 0;
    // from_chars stops at the first character it can't use, so the end check refuses "5s"; a
    // leading blank or plus sign, or a number too large for long long, is reported as failed.
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failed != std::errc() || end != text.data() + text.size() || value < least)
        return std::nullopt;
    return value;
}

long long numberOr(const std::string& text, const SettingKey& key, long long least) {
    if (const auto value = wholeNumber(text, least))
        return *value;
    // Dereferenced unchecked: a key's defaultValue must itself parse as a whole number of at least
    // `least`.
    return *wholeNumber(key.defaultValue, least);
}
} // namespace

int Settings::batchSessions() const {
    constexpr long long kMostSessions = 8;
    // Capped before the cast, so the result fits an int: "20" gives 8, while "0" falls back to the
    // default 3.
    return static_cast<int>(
        std::min(numberOr(batchSessionsText, settingKeys::batchSessions, 1), kMostSessions));
}

std::chrono::seconds Settings::batchStartSpacing() const {
    // A day between starts is no spacing anybody means; it also keeps the
    // arithmetic far from overflow.
    const long long seconds = numberOr(batchStartSpacingText, settingKeys::batchStartSpacing, 0);
    return std::chrono::seconds(std::min(seconds, 24LL * 3600));
}

std::chrono::minutes Settings::batchCaptchaWait() const {
    const long long minutes = numberOr(batchCaptchaWaitText, settingKeys::batchCaptchaWait, 1);
    // At most a week: "20000" gives 10080 minutes, "0" the default 10.
    return std::chrono::minutes(std::min(minutes, 7LL * 24 * 60));
}

bool Settings::headless() const {
    return debugHeadless.empty() || debugHeadless == "true";
}

std::chrono::seconds Settings::portalRequestTimeout() const {
    // Zero marks an unusable value. Unlike the batch numbers, one above the limit is not capped
    // but refused: "40000000" gives 0 here, and so the default of 300 seconds.
    const auto parsed = [](std::string_view text) {
        long long seconds = 0;
        const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        const bool whole = failed == std::errc() && end == text.data() + text.size();
        // A year is far beyond any reply; more would overflow libcurl's milliseconds.
        return whole && seconds > 0 && seconds <= 365LL * 24 * 3600 ? seconds : 0LL;
    };
    const long long configured = parsed(portalRequestTimeoutText);
    return std::chrono::seconds(
        configured > 0 ? configured : parsed(settingKeys::portalRequestTimeout.defaultValue));
}

bool Settings::driverFetchAllowed() const {
    std::string value;
    // Lowers ASCII letters only, whatever the locale, so "OFF" and "No" match below.
    for (char c : chromeDriverFetch)
        value += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool off = value == "off" || value == "no" || value == "false" || value == "0";
    return !off && !chromeDriverDownloads.empty();
}

// Runs of white space yield no empty arguments. Quotes have no special meaning, so an argument
// can't contain a blank.
std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    for (char c : text) {
        if (os::isAsciiSpace(c)) {
            if (!current.empty())
                arguments.push_back(std::move(current));
            // A moved-from string has no specified value; clear() makes it empty for the next
            // argument.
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
    namespace keys = settingKeys;
    Settings settings;
    const auto configured = valueOf(keys::chromeDriverPath);
    // The ".." is folded as text, without following links: /opt/app/bin gives /opt/app/.
    settings.chromeDriverPath =
        configured.empty() ? std::filesystem::absolute(programFolder / "..").lexically_normal()
                           : os::pathFromUtf8(configured);
    settings.debugHeadless = valueOf(keys::debugHeadless);
    settings.chromeExtraArgs = splitArguments(valueOf(keys::chromeExtraArgs));
    settings.chromeBinary = valueOf(keys::chromeBinary);
    settings.portalServicesHost = valueOf(keys::portalServicesHost);
    settings.portalReturnsHost = valueOf(keys::portalReturnsHost);
    settings.gstr2bHost = valueOf(keys::gstr2bHost);
    settings.portalCaFile = valueOf(keys::portalCaFile);
    settings.portalRequestTimeoutText = valueOf(keys::portalRequestTimeout);
    settings.batchSessionsText = valueOf(keys::batchSessions);
    settings.batchStartSpacingText = valueOf(keys::batchStartSpacing);
    settings.batchCaptchaWaitText = valueOf(keys::batchCaptchaWait);
    settings.chromeDriverFetch = valueOf(keys::chromeDriverFetch);
    settings.chromeDriverDownloads = valueOf(keys::chromeDriverDownloads);
    // The endpoints' names are appended after a slash.
    while (!settings.chromeDriverDownloads.empty() && settings.chromeDriverDownloads.back() == '/')
        settings.chromeDriverDownloads.pop_back();
    return settings;
}

} // namespace corvath
