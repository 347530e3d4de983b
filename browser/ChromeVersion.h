#pragma once

#include <string>
#include <string_view>

namespace corvath::browser {

// The installed Chrome's version, such as "120.0.6099.130"; empty text when
// it cannot be found. On Linux the version of `chromeBinary` (UTF-8) when it
// is not empty; on Windows the registry's, whatever it is.
std::string fetch_version(const std::string& chromeBinary);

// The version from the registry query's output: the text after the last
// "DisplayVersion    REG_SZ" marker up to the line end, trimmed. Empty when
// there is no marker.
std::string parseRegistryVersion(std::string_view queryOutput);

// The version from a browser's `--version` output ("Chromium 156.0.8078.149
// built on …", "Google Chrome 120.0.6099.130"): its first word made of digits
// and dots. Empty when there is none.
std::string parseVersionOutput(std::string_view output);

// The ChromeDriver file for a Chrome version: the major version followed by
// "_chromedriver" (".exe" on Windows); the bare "chromedriver" name when the
// version is empty.
std::string driverFileName(const std::string& chromeVersion);

} // namespace corvath::browser
