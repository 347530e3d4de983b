#include "os/ChromeVersionQuery.h"

#include "os/ChildProcess.h"
#include "os/ProgramOutput.h"
#include <chrono>
#include <string>

#include <windows.h>

namespace corvath::os {

namespace {

std::wstring commandShell() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"ComSpec", buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return buffer;
    return L"C:\\Windows\\System32\\cmd.exe";
}

constexpr const char* chromeUninstallKey =
    "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome";

} // namespace

std::string chromeSearchPlaces(const std::filesystem::path& /*chromeBinary*/) {
    return std::string("the registry key ") + chromeUninstallKey;
}

std::string chromeVersionQueryOutput(const std::filesystem::path& /*chromeBinary*/) {
    // The same runner as Chrome's own query elsewhere: it quotes the key,
    // which holds a blank, as `reg` needs it.
    try {
        return programOutput(commandShell(), {"/d", "/c", "reg", "query", chromeUninstallKey},
                             std::chrono::seconds(10));
    } catch (const ProcessStartError&) {
        return {};
    }
}

} // namespace corvath::os
