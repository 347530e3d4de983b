#pragma once

#include <string>

namespace corvath::os {

// The system's own words for an error number, for messages a user reads:
// strerror's text for an errno value on POSIX, FormatMessageW's for a
// GetLastError() value on Windows, without a trailing full stop or line
// break. Where the system has no words, "error N".
std::string systemErrorText(unsigned long code);

// The words followed by the number, as messages show them:
// "No such file or directory (error 2)",
// "The system cannot find the file specified (Windows error 2)".
std::string systemErrorWithNumber(unsigned long code);

// The last failure of this thread: errno, or GetLastError() on Windows.
unsigned long lastSystemError();

} // namespace corvath::os
