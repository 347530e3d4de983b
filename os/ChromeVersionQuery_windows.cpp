#include "os/ChromeVersionQuery.h"

#include "os/WideText_windows.h"
#include "os/WinHandle_windows.h"

#include <string>

namespace corvath::os {

namespace {

std::wstring commandShell() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"ComSpec", buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return buffer;
    return L"C:\\Windows\\System32\\cmd.exe";
}

constexpr const wchar_t* chromeUninstallKey =
    L"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome";

} // namespace

std::string chromeSearchPlaces(const std::filesystem::path& /*chromeBinary*/) {
    return "the registry key " + narrow(std::wstring(chromeUninstallKey));
}

std::string chromeVersionQueryOutput(const std::filesystem::path& /*chromeBinary*/) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    WinHandle readEnd;
    WinHandle writeEnd;
    // Large enough for the whole reply, so the query never blocks on a full
    // pipe while this side waits for it to end.
    if (!::CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 1 << 16))
        return {};
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    WinHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = nul.get();

    const std::wstring shell = commandShell();
    std::wstring commandLine =
        L"\"" + shell + L"\" /d /c reg query \"" + chromeUninstallKey + L"\"";
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(shell.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return {};
    WinHandle process(info.hProcess);
    WinHandle thread(info.hThread);
    writeEnd.reset();
    nul.reset();

    if (::WaitForSingleObject(process.get(), 10000) == WAIT_TIMEOUT)
        ::TerminateProcess(process.get(), 1);

    std::string output;
    char buffer[4096];
    DWORD available = 0;
    while (::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr) &&
           available > 0) {
        DWORD n = 0;
        if (!::ReadFile(readEnd.get(), buffer, sizeof(buffer), &n, nullptr) || n == 0)
            break;
        output.append(buffer, n);
    }
    return output;
}

} // namespace corvath::os
