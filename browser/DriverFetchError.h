#pragma once

#include "browser/BrowserError.h"

namespace corvath::browser {

// No ChromeDriver for the installed Chrome came from the driver cache or the
// download: the message says which step failed and what it was told, for a
// user to read. Whatever the failed step had written is gone by then.
class DriverFetchError : public BrowserError {
  public:
    using BrowserError::BrowserError;
};

} // namespace corvath::browser
