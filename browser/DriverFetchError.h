#pragma once

#include "browser/BrowserError.h"

#include <string>

namespace corvath::browser {

// Why no driver came from the cache or the fetch, one kind per cause the user
// can do something different about.
enum class DriverFetchFailure {
    // The download host could not be reached: no connection, a timeout, a
    // refused certificate, a connection dropped halfway.
    network,
    // The host answered, but with an error or something that is not its
    // index: a wrong CHROME_DRIVER_DOWNLOADS, or the host having trouble.
    badAnswer,
    // The indexes list no driver for this Chrome (or for this platform).
    noDriverForChrome,
    // The archive was cut short, damaged, or held no driver.
    damagedDownload,
    // The archive held a path that leaves its folder.
    unsafeDownload,
    // The downloaded driver does not start or is of another version.
    driverDoesNotWork,
    // The cache folder cannot be made, locked or written (a full disk).
    cacheNotWritable,
    // CHROME_DRIVER_FETCH is off and the cache holds no driver.
    fetchingOff,
    // A driver was there but did not start Chrome.
    chromeDidNotStart,
};

// No ChromeDriver for the installed Chrome came from the driver cache or the
// download: the message says which step failed and what it was told, for a
// user to read. Whatever the failed step had written is gone by then.
class DriverFetchError : public BrowserError {
  public:
    DriverFetchError(DriverFetchFailure kind, const std::string& message)
        : BrowserError(message), kind_(kind) {}
    DriverFetchFailure kind() const { return kind_; }

  private:
    DriverFetchFailure kind_;
};

// What the user can do about a failure of `kind`, in one or two sentences;
// `driverPlace` is the file a hand-placed driver would be taken from.
std::string driverFetchAdvice(DriverFetchFailure kind, const std::string& chromeMajor,
                              const std::string& driverPlace);

} // namespace corvath::browser
