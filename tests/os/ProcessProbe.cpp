// A small program the process tests start instead of a shell, so the same
// tests run on Linux and on Windows. It records what it was given in files
// (UTF-8, one item per line) and can start a copy of itself.
//   probe args FILE ARG...   writes each argument
//   probe env FILE NAME...   writes NAME=value, or NAME for an unset variable
//   probe family FILE        starts "probe sleep FILE.2", writes its own
//                            process id to FILE.1, then sleeps
//   probe sleep FILE         writes its own process id to FILE, then sleeps
// On Linux also, imitating Chrome's helpers (which write their process title
// over their environment, and write into their profile):
//   probe hidden-family FILE FOLDER
//                            starts "probe hidden FILE.2 FOLDER", then as below
//                            with FILE.1
//   probe hidden FILE FOLDER moves to a process group of its own, writes
//                            over its own environment, writes its process id
//                            to FILE, then keeps writing small files into
//                            FOLDER/profile (making it anew when it has gone)

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "os/WideText_windows.h"
#include "tests/support/ScopedVariable.h"
// shellapi.h needs windows.h first.
#include <shellapi.h>
#else
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

#ifdef _WIN32
// The arguments as the program was given them, in UTF-8 (main's narrow
// argv would come through the ANSI code page).
std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(corvath::os::narrow(list[i]));
    ::LocalFree(list);
    return result;
}

std::optional<std::string> variable(const std::string& name) {
    return corvath::testing::ScopedVariable::get(name);
}

long ownId() {
    return static_cast<long>(::GetCurrentProcessId());
}

bool startSleeper(const std::string& file) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine =
        L"\"" + std::wstring(self) + L"\" sleep \"" + corvath::os::widen(file) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}
#else
std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

long ownId() {
    return static_cast<long>(::getpid());
}

bool startCopy(std::vector<std::string> arguments) {
    char self[4096];
    const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = '\0';
    std::vector<char*> argv{self};
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) == 0;
}

bool startSleeper(const std::string& file) {
    return startCopy({"sleep", file});
}

void hideEnvironment() {
    for (char** entry = environ; *entry != nullptr; ++entry)
        std::memset(*entry, '-', std::strlen(*entry));
}

[[noreturn]] void keepWriting(const std::string& folder) {
    const auto profile = std::filesystem::path(folder) / "profile";
    for (long n = 0;; ++n) {
        std::error_code ignored;
        std::filesystem::create_directories(profile, ignored);
        std::ofstream(profile / (std::to_string(::getpid()) + "-" + std::to_string(n % 8))) << n;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
#endif

// Written whole, then renamed into place, so a reader never sees half of it.
void writeLines(const std::string& file, const std::vector<std::string>& lines) {
    const std::string partial = file + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        for (const auto& line : lines)
            out << line << '\n';
    }
    std::rename(partial.c_str(), file.c_str());
}

[[noreturn]] void sleepForever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = arguments(argc, argv);
    if (args.size() < 3)
        return 2;
    const std::string& mode = args[1];
    const std::string& file = args[2];
    if (mode == "args") {
        writeLines(file, std::vector<std::string>(args.begin() + 3, args.end()));
        return 0;
    }
    if (mode == "env") {
        std::vector<std::string> lines;
        for (auto it = args.begin() + 3; it != args.end(); ++it) {
            const auto value = variable(*it);
            lines.push_back(value ? *it + "=" + *value : *it);
        }
        writeLines(file, lines);
        return 0;
    }
    if (mode == "family") {
        if (!startSleeper(file + ".2"))
            return 3;
        writeLines(file + ".1", {std::to_string(ownId())});
        sleepForever();
    }
    if (mode == "sleep") {
        writeLines(file, {std::to_string(ownId())});
        sleepForever();
    }
#ifndef _WIN32
    if ((mode == "hidden-family" || mode == "hidden") && args.size() == 4) {
        const std::string& folder = args[3];
        if (mode == "hidden-family" && !startCopy({"hidden", file + ".2", folder}))
            return 3;
        if (mode == "hidden")
            ::setpgid(0, 0);
        hideEnvironment();
        writeLines(mode == "hidden-family" ? file + ".1" : file, {std::to_string(ownId())});
        keepWriting(folder);
    }
#endif
    return 2;
}
