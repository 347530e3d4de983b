#pragma once

#include "app/FileLocations.h"
#include "app/Settings.h"
#include "portal/PortalHosts.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace corvath {

namespace browser {
class Session;
class LaunchGuard;
struct LaunchOptions;
} // namespace browser

class GUI;
class WindowShell;

// Starts the browser as browser::launchBrowser does, from the configured
// ChromeDriver path, the Chrome version found at start and the options.
using BrowserStarter = std::function<std::shared_ptr<browser::Session>(
    const std::filesystem::path& chromeDriverPath, const std::string& chromeVersion,
    const browser::LaunchOptions& options, browser::LaunchGuard& guard)>;

// Everything the application object takes from outside: main builds the real
// one, tests replace the parts that would need an operator.
struct AppContext {
    AppContext(FileLocations fileLocations, Settings programSettings,
               portal::PortalHosts portalHosts)
        : locations(std::move(fileLocations)), settings(std::move(programSettings)),
          hosts(std::move(portalHosts)) {}

    FileLocations locations;
    Settings settings;
    portal::PortalHosts hosts;
    std::ostream* out = nullptr;

    std::function<std::string()> fetchVersion;
    BrowserStarter startBrowser;
    // A modal box titled "Error"; returns when the operator has dismissed it.
    std::function<void(QWidget* parent, const QString& text)> showErrorBox;
    // Runs on the GUI thread once either window is shown, before its first
    // worker starts and the main loop runs: the shutdown signal reaches the
    // window through it.
    std::function<void(WindowShell&)> whenShellReady;
    // The same moment, with the one-client window itself: its tests start
    // their scripts there.
    std::function<void(GUI&)> whenWindowReady;

    // The real parts: Chrome's version, the ChromeDriver launch, QMessageBox,
    // and the portal hosts of the settings (portal::BadHostSetting for one
    // that is not a bare host[:port]).
    static AppContext standard(FileLocations locations, Settings settings);
};

// The settings' portal hosts once each has passed portal::checkedHost.
portal::PortalHosts checkedPortalHosts(const Settings& settings);

} // namespace corvath
