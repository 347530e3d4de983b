#include "app/DebugLog.h"

#include "os/LocalTime.h"

#include <cstdio>

namespace corvath {

DebugLog::DebugLog(std::ostream& out) : out_(out) {}

std::string DebugLog::formatLine(std::chrono::system_clock::time_point when,
                                 const std::string& message) {
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
    char millisText[8];
    std::snprintf(millisText, sizeof millisText, ",%03d", static_cast<int>(millis));
    return "[" + os::localTimeText(when) + millisText + "] [DEBUG] - " + message;
}

void DebugLog::debug(const std::string& message) {
    print(formatLine(std::chrono::system_clock::now(), message));
}

void DebugLog::print(const std::string& line) {
    std::lock_guard lock(mutex_);
    // Flushed at once: the operator watches the console, and the process may
    // end with a quick exit that skips buffered output.
    out_ << line << std::endl;
}

} // namespace corvath
