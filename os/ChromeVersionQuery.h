#pragma once

#include <string>

namespace corvath::os {

// The raw text the system gives about the installed Chrome: on Windows the
// output of the uninstall registry key's query (run through the command shell,
// without a console window); elsewhere the browser's own `--version` output,
// from CHROME_BINARY when set, else from the first of chromium, google-chrome,
// google-chrome-stable, chromium-browser found on PATH.
// Empty text when there is no browser or the query fails.
std::string chromeVersionQueryOutput();

} // namespace corvath::os
