/*
 * Asks Windows for the text of an error number and trims it so that it fits inside a longer
 * message.
 */
#include "os/SystemErrorText.h"

#include "os/WideText_windows.h"

namespace corvath::os {

std::string systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer in the variable, hence
    // the odd cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr)
        text.assign(buffer, length);
    if (buffer != nullptr)
        ::LocalFree(buffer);
    // The system's texts end in ".\r\n"; the message they go into goes on.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(code);
    return narrow(text);
}

std::string systemErrorWithNumber(unsigned long code) {
    return systemErrorText(code) + " (Windows error " + std::to_string(code) + ")";
}

unsigned long lastSystemError() {
    return ::GetLastError();
}

} // namespace corvath::os
