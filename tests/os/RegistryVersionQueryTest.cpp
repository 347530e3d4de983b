// Windows only: the installed Chrome's version comes from the uninstall key
// through `reg query`, run by the command shell. The test writes the key
// itself (wine's registry is the test's own prefix).

#include "os/ChromeVersionQuery.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace {

const wchar_t* const uninstallKey =
    L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome";

// The key with the given DisplayVersion for the life of the object.
class ChromeUninstallKey {
  public:
    explicit ChromeUninstallKey(const std::wstring& version) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstallKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create the uninstall key");
        const auto bytes = static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t));
        const LSTATUS set = ::RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(version.c_str()), bytes);
        ::RegCloseKey(key);
        if (set != ERROR_SUCCESS)
            throw std::runtime_error("cannot write DisplayVersion");
    }
    ~ChromeUninstallKey() { removeKey(); }
    ChromeUninstallKey(const ChromeUninstallKey&) = delete;
    ChromeUninstallKey& operator=(const ChromeUninstallKey&) = delete;

    static void removeKey() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, uninstallKey); }
};

TEST(RegistryVersionQueryTest, OutputHoldsTheDisplayVersionOfTheUninstallKey) {
    ChromeUninstallKey key(L"124.0.6367.91");
    const std::string output = corvath::os::chromeVersionQueryOutput();
    EXPECT_NE(output.find("DisplayVersion"), std::string::npos) << output;
    EXPECT_NE(output.find("124.0.6367.91"), std::string::npos) << output;
}

TEST(RegistryVersionQueryTest, NoKeyGivesNoVersion) {
    ChromeUninstallKey::removeKey();
    const std::string output = corvath::os::chromeVersionQueryOutput();
    EXPECT_EQ(output.find("DisplayVersion"), std::string::npos) << output;
}

} // namespace
