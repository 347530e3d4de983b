#pragma once

#include "app/FileLocations.h"
#include "app/Settings.h"
#include "browser/BrowserLaunch.h"
#include "browser/DriverFetch.h"

namespace corvath {

// The driver cache in the data folder ("Torvane/drivers") and the fetch as
// the settings have it: CHROME_DRIVER_FETCH, CHROME_DRIVER_DOWNLOADS, and
// PORTAL_CA_FILE's roots. No progress callback: that is the window's.
browser::DriverFetchSettings driverFetchSettings(const Settings& settings,
                                                 const FileLocations& locations);

// The browser launch as the settings have it: headless or not, Chrome's
// further arguments and executable, and the driver cache and fetch. No
// download folder and no progress callback: those are the caller's.
browser::LaunchOptions launchOptionsFrom(const Settings& settings, const FileLocations& locations);

} // namespace corvath
