#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvath {

// The settings the program reads once at start, after config.env has been
// loaded into the environment. Every key is optional; SettingsKeys.h lists
// them with their defaults.
struct Settings {
    // First place tried for ChromeDriver.
    std::filesystem::path chromeDriverPath;
    // Raw value, empty when unset; headless() gives its meaning.
    std::string debugHeadless;
    // Further Chrome arguments (running as root needs --no-sandbox).
    std::vector<std::string> chromeExtraArgs;
    // The Chrome executable; empty lets ChromeDriver find Chrome itself.
    std::string chromeBinary;
    // The portal's hosts as configured, not yet checked: the portal layer
    // refuses a value that is not a bare host[:port].
    std::string portalServicesHost;
    std::string portalReturnsHost;
    std::string gstr2bHost;
    // A PEM bundle of trusted roots; empty means the system's trust store.
    std::string portalCaFile;
    // Raw value; portalRequestTimeout() gives its meaning.
    std::string portalRequestTimeoutText;
    // Raw value; driverFetchAllowed() gives its meaning.
    std::string chromeDriverFetch;
    // Chrome for Testing's base address; empty (as in a Settings made by
    // hand) fetches no driver.
    std::string chromeDriverDownloads;
    // Raw values; the batch's functions below give their meaning.
    std::string batchSessionsText;
    std::string batchStartSpacingText;
    std::string batchCaptchaWaitText;

    // Headless unless DEBUG_HEADLESS holds a non-empty value other than
    // exactly "true".
    bool headless() const;
    // PORTAL_REQUEST_TIMEOUT in seconds; a value that is not a whole number
    // of seconds from 1 up counts as the key's default.
    std::chrono::seconds portalRequestTimeout() const;
    // False for CHROME_DRIVER_FETCH `off` (`no`, `false`, `0`, in any case)
    // and when there is no address to fetch from.
    bool driverFetchAllowed() const;
    // BATCH_SESSIONS, held to 1..8; BATCH_START_SPACING in seconds (0 up);
    // BATCH_CAPTCHA_WAIT in minutes (1 up). A value that is not a whole
    // number in range counts as the key's default; a number of sessions
    // above 8 counts as 8.
    int batchSessions() const;
    std::chrono::seconds batchStartSpacing() const;
    std::chrono::minutes batchCaptchaWait() const;

    // programFolder is the folder of the running executable; the default of
    // CHROME_DRIVER_PATH is its parent folder.
    static Settings fromEnvironment(const std::filesystem::path& programFolder);
};

std::vector<std::string> splitArguments(const std::string& text);

} // namespace corvath
