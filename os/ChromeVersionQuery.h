#pragma once

#include <filesystem>
#include <string>

namespace corvath::os {

// The raw text the system gives about the installed Chrome: on Windows the
// output of the uninstall registry key's query (run through the command shell,
// without a console window), whatever `chromeBinary` is; elsewhere the
// browser's own `--version` output, from `chromeBinary` when it is not empty,
// else from the first of chromium, google-chrome, google-chrome-stable,
// chromium-browser found on PATH.
// Empty text when there is no browser or the query fails.
std::string chromeVersionQueryOutput(const std::filesystem::path& chromeBinary);

// Where chromeVersionQueryOutput looks for Chrome, in words for a message:
// the registry key on Windows; elsewhere `chromeBinary`, or the names it
// tries on PATH.
std::string chromeSearchPlaces(const std::filesystem::path& chromeBinary);

} // namespace corvath::os
