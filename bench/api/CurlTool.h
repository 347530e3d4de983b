#pragma once

// What the portal benchmarks measure with: the curl command-line tool run as
// a child, CPU time, wall time and resident memory of this process.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace corvath::bench {

using Clock = std::chrono::steady_clock;

inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// Resets VmHWM to the current resident size, so the next reading is the peak
// of what follows.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// User and system CPU time of this process, or of its finished children.
inline double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// Runs curl with its arguments and waits; answers the wall time. The cookie
// travels in a header file, never on the command line.
inline double runCurl(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = "curl";
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start curl");
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto elapsed = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("curl failed with status " + std::to_string(status));
    }
    return seconds(elapsed);
}

// The arguments that make curl send what the client sends: the client's
// header lines (written to `headerFile`, so the cookie stays off the command
// line), HTTP/1.1, decoded bodies, the portal's CA alone.
inline std::vector<std::string> curlArgumentsLike(const std::vector<std::string>& headerLines,
                                                  const std::filesystem::path& headerFile,
                                                  const std::string& caFile) {
    std::ofstream out(headerFile);
    for (const auto& line : headerLines) {
        out << line << "\n";
    }
    return {"--silent",  "--show-error", "--fail-with-body",
            "--http1.1", "--compressed", "--cacert",
            caFile,      "-H",           "@" + headerFile.string()};
}

// Bench clients print nothing: the table is what the reader wants.
inline void discardLine(std::string_view) {}

} // namespace corvath::bench
