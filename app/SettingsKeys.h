#pragma once

#include <array>
#include <string_view>

namespace corvath {

// One setting: a variable of the process environment, which config.env fills
// in where the process does not set it.
struct SettingKey {
    std::string_view name;
    std::string_view meaning;
    // What an unset or empty key stands for. Empty where the program works
    // the value out at start or does without one.
    std::string_view defaultValue;
    // The default in words, where there is no defaultValue to show.
    std::string_view defaultInWords;
};

// Every setting the program reads. Settings::fromEnvironment is the one reader,
// and the README's table of settings lists these rows in this order, with the
// same words.
namespace settingKeys {
inline constexpr SettingKey chromeDriverPath{"CHROME_DRIVER_PATH",
                                             "ChromeDriver executable tried first", "",
                                             "the parent folder of the program's folder"};
inline constexpr SettingKey debugHeadless{
    "DEBUG_HEADLESS", "the browser is visible when this holds anything but `true`", "", "headless"};
inline constexpr SettingKey chromeExtraArgs{
    "CHROME_EXTRA_ARGS", "further Chrome arguments, split on blanks (as root: `--no-sandbox`)", "",
    "none"};
inline constexpr SettingKey chromeBinary{"CHROME_BINARY", "the Chrome executable", "",
                                         "found by ChromeDriver"};
inline constexpr SettingKey portalServicesHost{"PORTAL_SERVICES_HOST",
                                               "portal services host (`host` or `host:port`)",
                                               "services.gst.gov.in", ""};
inline constexpr SettingKey portalReturnsHost{"PORTAL_RETURNS_HOST", "portal returns host",
                                              "return.gst.gov.in", ""};
inline constexpr SettingKey gstr2bHost{"GSTR2B_HOST", "GSTR-2B host", "gstr2b.gst.gov.in", ""};
inline constexpr SettingKey portalCaFile{
    "PORTAL_CA_FILE", "PEM file of trusted roots for the API client and the ChromeDriver download",
    "", "the system's trust store"};
inline constexpr SettingKey portalRequestTimeout{
    "PORTAL_REQUEST_TIMEOUT",
    "seconds one request of the API client may take in all, a whole document included", "300", ""};
inline constexpr SettingKey chromeDriverFetch{"CHROME_DRIVER_FETCH",
                                              "`off` stops the download of a ChromeDriver that "
                                              "matches Chrome; the driver cache is still used",
                                              "on", ""};
inline constexpr SettingKey chromeDriverDownloads{
    "CHROME_DRIVER_DOWNLOADS", "base address of the Chrome for Testing JSON endpoints",
    "https://googlechromelabs.github.io/chrome-for-testing", ""};
inline constexpr SettingKey batchSessions{
    "BATCH_SESSIONS",
    "clients of a list (`--clients`) signed in and downloading side by side, 1 to 8", "3", ""};
inline constexpr SettingKey batchStartSpacing{
    "BATCH_START_SPACING", "seconds between two session starts of a list", "5", ""};
inline constexpr SettingKey batchCaptchaWait{
    "BATCH_CAPTCHA_WAIT",
    "minutes a client's captcha waits for an answer before the client gives up its place", "10",
    ""};
} // namespace settingKeys

inline constexpr std::array<SettingKey, 14> allSettingKeys{
    settingKeys::chromeDriverPath,
    settingKeys::debugHeadless,
    settingKeys::chromeExtraArgs,
    settingKeys::chromeBinary,
    settingKeys::portalServicesHost,
    settingKeys::portalReturnsHost,
    settingKeys::gstr2bHost,
    settingKeys::portalCaFile,
    settingKeys::portalRequestTimeout,
    settingKeys::chromeDriverFetch,
    settingKeys::chromeDriverDownloads,
    settingKeys::batchSessions,
    settingKeys::batchStartSpacing,
    settingKeys::batchCaptchaWait,
};

} // namespace corvath
