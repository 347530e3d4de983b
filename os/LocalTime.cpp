/*
 * Turns clock times into local calendar time and fixed-layout text; both text functions share one
 * formatter.
 */
#include "os/LocalTime.h"

#include <array>

namespace corvath::os {

namespace {

std::string formatted(std::chrono::system_clock::time_point time, const char* format) {
    const std::tm local = localTime(time);
    std::array<char, 64> text{};
    // The length is 0 when the text does not fit, which gives an empty string.
    const std::size_t length = std::strftime(text.data(), text.size(), format, &local);
    return std::string(text.data(), length);
}

} // namespace

std::tm localTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
#ifdef _WIN32
    // The two platforms take these arguments in opposite order.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

std::string localTimeText(std::chrono::system_clock::time_point time) {
    return formatted(time, "%Y-%m-%d %H:%M:%S");
}

// Has no colons, which Windows does not allow in file names.
std::string localTimeFileStem(std::chrono::system_clock::time_point time) {
    return formatted(time, "%Y-%m-%d_%H%M%S");
}

} // namespace corvath::os
