#pragma once

// Windows only: the registry key the installed Chrome's version is read
// from, written by a test (under wine the registry is the test's own prefix).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>
#include <string>

namespace corvath::testing {

// The uninstall key with the given DisplayVersion for the life of the object.
class ChromeUninstallKey {
  public:
    explicit ChromeUninstallKey(const std::wstring& version) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create Chrome's uninstall key");
        const auto bytes = static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t));
        const LSTATUS set = ::RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(version.c_str()), bytes);
        ::RegCloseKey(key);
        if (set != ERROR_SUCCESS)
            throw std::runtime_error("cannot write Chrome's DisplayVersion");
    }
    ~ChromeUninstallKey() { remove(); }
    ChromeUninstallKey(const ChromeUninstallKey&) = delete;
    ChromeUninstallKey& operator=(const ChromeUninstallKey&) = delete;

    static void remove() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path); }

  private:
    static constexpr const wchar_t* path =
        L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome";
};

} // namespace corvath::testing
