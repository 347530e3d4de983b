/*
 * Runs a program without a console window and returns its standard output, bounded by a time
 * limit. The child writes into a pipe that is emptied between short waits for its exit and once
 * more afterwards. A program that cannot be started throws ProcessStartError; one that overruns is
 * terminated and its output so far is returned.
 */
#include "os/ProgramOutput.h"

#include "os/ChildProcess.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"
#include "os/WideText_windows.h"
#include "os/WinHandle_windows.h"

#include <utility>

namespace corvath::os {

namespace {

// Enough for the arguments a version query takes: the program's path quoted,
// each argument quoted when it holds a blank (none ends in a backslash).
std::wstring commandLineOf(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
    // For C:\a b\x.exe with the argument --version this gives "C:\a b\x.exe" --version.
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const auto& argument : arguments) {
        const std::wstring wide = widen(argument);
        line +=
            wide.find_first_of(L" \t") == std::wstring::npos ? L" " + wide : L" \"" + wide + L"\"";
    }
    return line;
}

void readAvailable(HANDLE pipe, std::string& output) {
    char buffer[4096];
    DWORD available = 0;
    // ReadFile on an empty pipe blocks until something arrives, which would keep the caller from
    // checking its deadline. So it is called only after a peek has found bytes waiting.
    while (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD n = 0;
        if (!::ReadFile(pipe, buffer, sizeof(buffer), &n, nullptr) || n == 0)
            break;
        output.append(buffer, n);
    }
}

} // namespace

std::string programOutput(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit) {
    throwIfFolder(program);
    // Reads GetLastError() when it is called, so it must directly follow the call that failed.
    const auto failure = [&program](const char* what) {
        return ProcessStartError(std::string(what) + " " + printablePath(program) + ": " +
                                 systemErrorWithNumber(::GetLastError()));
    };
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    WinHandle readEnd;
    WinHandle writeEnd;
    // Both ends start out inheritable; the reading end then loses that flag, so the child receives
    // only the writing end.
    if (!::CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 1 << 16))
        throw failure("cannot run");
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    // Stands in for both input and error output: the child reads end of file at once, and its
    // error text is discarded.
    WinHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = nul.get();

    // CreateProcessW may write into the command line it is given, so it gets a modifiable string
    // of its own.
    std::wstring commandLine = commandLineOf(program, arguments);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        throw failure("cannot start");
    WinHandle process(info.hProcess);
    WinHandle thread(info.hThread);
    writeEnd.reset();
    nul.reset();

    // Read while it runs: a full pipe would hold the program up.
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        readAvailable(readEnd.get(), output);
        // The wait doubles as the pause between reads. Any result but a timeout ends the loop, a
        // failed wait included.
        if (::WaitForSingleObject(process.get(), 20) != WAIT_TIMEOUT)
            break;
        // Termination is only requested by the first call, hence the bounded wait for the process
        // to be gone.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::TerminateProcess(process.get(), 1);
            ::WaitForSingleObject(process.get(), 5000);
            break;
        }
    }
    // Picks up what was written between the last read and the exit.
    readAvailable(readEnd.get(), output);
    return output;
}

} // namespace corvath::os
