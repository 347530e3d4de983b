/*
 * Assembles the real context. The portal hosts are checked first, so a bad one throws before any
 * context exists; the browser and error-box functions are filled in after construction.
 */
#include "app/AppContext.h"

#include "app/ErrorBox.h"
#include "app/SettingsKeys.h"
#include "browser/BrowserLaunch.h"
#include "browser/ChromeVersion.h"

namespace corvath {

portal::PortalHosts checkedPortalHosts(const Settings& settings) {
    const auto checked = [](const SettingKey& key, const std::string& value) {
        return portal::checkedHost(std::string(key.name), value);
    };
    portal::PortalHosts hosts;
    hosts.services = checked(settingKeys::portalServicesHost, settings.portalServicesHost);
    hosts.returns = checked(settingKeys::portalReturnsHost, settings.portalReturnsHost);
    hosts.gstr2b = checked(settingKeys::gstr2bHost, settings.gstr2bHost);
    hosts.caFile = settings.portalCaFile;
    hosts.requestTimeout = settings.portalRequestTimeout();
    return hosts;
}

AppContext AppContext::standard(FileLocations locations, Settings settings) {
    auto hosts = checkedPortalHosts(settings);
    AppContext context(std::move(locations), std::move(settings), std::move(hosts));
    // The path is copied from context.settings because the settings parameter has already been
    // moved from. Holding its own copy, the function also keeps working after the context is moved
    // elsewhere.
    context.fetchVersion = [binary = context.settings.chromeBinary] {
        return browser::fetch_version(binary);
    };
    context.startBrowser = browser::launchBrowser;
    context.showErrorBox = errorBox;
    return context;
}

} // namespace corvath
