/*
 * Copies the settings and the data folder's path into the option structs of the browser launch.
 * launchOptionsFrom takes its fetch part from driverFetchSettings, so both give the same cache
 * folder and fetch rules.
 */
#include "app/DriverFetchSetup.h"

namespace corvath {

browser::DriverFetchSettings driverFetchSettings(const Settings& settings,
                                                 const FileLocations& locations) {
    browser::DriverFetchSettings fetch;
    fetch.cacheFolder = locations.dataFolder() / "drivers";
    fetch.fetchAllowed = settings.driverFetchAllowed();
    fetch.indexAddress = settings.chromeDriverDownloads;
    fetch.caFile = settings.portalCaFile;
    return fetch;
}

browser::LaunchOptions launchOptionsFrom(const Settings& settings, const FileLocations& locations) {
    // Fields not assigned below keep their defaults until the caller fills them in.
    browser::LaunchOptions options;
    options.headless = settings.headless();
    options.extraArgs = settings.chromeExtraArgs;
    options.chromeBinary = settings.chromeBinary;
    options.driverFetch = driverFetchSettings(settings, locations);
    return options;
}

} // namespace corvath
