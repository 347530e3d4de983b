#include "os/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace corvath::os {

std::string systemErrorText(unsigned long code) {
    char buffer[256] = {};
    // The GNU strerror_r: its answer may be a static text instead of the buffer.
    const char* text = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    if (text == nullptr || *text == '\0')
        return "error " + std::to_string(code);
    return text;
}

std::string systemErrorWithNumber(unsigned long code) {
    return systemErrorText(code) + " (error " + std::to_string(code) + ")";
}

unsigned long lastSystemError() {
    return static_cast<unsigned long>(errno);
}

} // namespace corvath::os
