#include "app/DebugLog.h"

#include <cstdio>
#include <ctime>

namespace corvath {

DebugLog::DebugLog(std::ostream& out) : out_(out) {}

std::string DebugLog::formatLine(std::chrono::system_clock::time_point when,
                                 const std::string& message) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(when);
    const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s,%03d", stamp, static_cast<int>(millis));
    return std::string("[") + withMillis + "] [DEBUG] - " + message;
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
