#include "app/AppContext.h"

#include "browser/BrowserLaunch.h"
#include "browser/ChromeVersion.h"

#include <QMessageBox>

namespace corvath {

AppContext AppContext::standard(FileLocations locations, Settings settings,
                                portal::PortalHosts hosts) {
    AppContext context(std::move(locations), std::move(settings), std::move(hosts));
    context.fetchVersion = [] { return browser::fetch_version(); };
    context.startBrowser = [](const BrowserStart& start, browser::LaunchGuard& guard) {
        browser::LaunchOptions options;
        options.headless = start.headless;
        options.downloadFolder = start.downloadFolder;
        options.extraArgs = start.extraArgs;
        options.chromeBinary = start.chromeBinary;
        return browser::launchBrowser(start.chromeDriverPath, start.chromeVersion, options, guard);
    };
    context.showErrorBox = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, "Error", text);
    };
    return context;
}

} // namespace corvath
