#pragma once

#include <optional>
#include <string>

#ifdef _WIN32
#include "os/WideText_windows.h"
#endif
#include <cstdlib>

namespace corvath::testing {

// Sets an environment variable (UTF-8 text), or removes it when given no
// value, for the life of the object; then puts back what was there. On
// Windows through the wide calls, so the text is not bent by a code page and
// an empty value stays set.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(get(name_)) {
        set(name_, value);
    }
    ~ScopedVariable() { set(name_, old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    static std::optional<std::string> get(const std::string& name) {
#ifdef _WIN32
        const std::wstring wideName = os::widen(name);
        ::SetLastError(ERROR_SUCCESS);
        const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
        if (size == 0)
            return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                              : std::optional<std::string>("");
        std::wstring value(size, L'\0');
        value.resize(::GetEnvironmentVariableW(wideName.c_str(), value.data(), size));
        return os::narrow(value);
#else
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
#endif
    }

    static void set(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
        // The CRT's copy first, for code that reads getenv; an empty text
        // there means "remove", so the process environment is set after it.
        const std::wstring wideName = os::widen(name);
        const std::wstring wideValue = value ? os::widen(*value) : std::wstring();
        _wputenv_s(wideName.c_str(), wideValue.c_str());
        ::SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
#else
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
#endif
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace corvath::testing
