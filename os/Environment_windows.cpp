#include "os/Environment.h"

#include <cstdlib>
#include <string>

#include "os/WideText_windows.h"

// The program keeps text as UTF-8. The CRT's environment functions would
// pass it through the ANSI code page (losing what that cannot show) and
// treat an empty value as "remove", so the process environment is read and
// written with the wide Win32 calls: they are also what a child inherits.

namespace corvath::os {

std::optional<std::string> environmentVariable(const std::string& name) {
    const std::wstring wideName = widen(name);
    std::wstring value(64, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                  static_cast<DWORD>(value.size()));
        // Zero is both "not set" and "set empty"; only the error tells them apart.
        if (n == 0)
            return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                              : std::optional<std::string>("");
        if (n < value.size()) {
            value.resize(n);
            return narrow(value);
        }
        value.assign(n, L'\0'); // too small: n is the size needed, with its terminator
    }
}

void setEnvironmentVariableIfUnset(const std::string& name, const std::string& value) {
    if (environmentVariable(name))
        return;
    const std::wstring wideName = widen(name);
    const std::wstring wideValue = widen(value);
    // The CRT keeps a copy of the environment that getenv reads; code that
    // still reads through it must see the value too. It cannot hold an empty
    // value, so that one is set in the process environment only.
    if (!wideValue.empty())
        _wputenv_s(wideName.c_str(), wideValue.c_str());
    ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

} // namespace corvath::os
