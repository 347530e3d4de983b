#include "os/Environment.h"

#include <cstdlib>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The program keeps text as UTF-8; the narrow CRT functions would read and
// write the environment in the ANSI code page and lose what it cannot show.

namespace corvath::os {

namespace {

std::wstring widen(const std::string& text) {
    if (text.empty())
        return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size);
    return result;
}

std::string narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}

} // namespace

std::optional<std::string> environmentVariable(const std::string& name) {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    return narrow(value);
}

void setEnvironmentVariableIfUnset(const std::string& name, const std::string& value) {
    if (environmentVariable(name))
        return;
    _wputenv_s(widen(name).c_str(), widen(value).c_str());
}

} // namespace corvath::os
