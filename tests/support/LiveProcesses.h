#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvath::testing {

// Live processes (not zombies, not this one) whose environment holds exactly
// `entry` ("NAME=value"). Tests mark what they start through the environment,
// which ChromeDriver hands to Chrome and Chrome to its helpers, so a test can
// tell its own leftovers from anybody else's browsers. /proc shows the
// environment a process began with, so only what was started by exec counts.
inline std::vector<int> liveProcessesWithEnvironment(const std::string& entry) {
    std::vector<int> found;
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = dir.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        if (pid == ::getpid())
            continue;
        std::ifstream stat(dir.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' ||
            line[close + 2] == 'X')
            continue;
        std::ifstream environ(dir.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == entry) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// The command name the kernel gives a process ("chromedriver"), empty once it
// has gone.
inline std::string processName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Looks every `step` until `condition` holds; false once `limit` has passed.
template <typename Condition>
bool pollUntil(std::chrono::milliseconds limit, std::chrono::milliseconds step,
               Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// The processes carrying `entry` once they have had up to `limit` to end:
// Chrome's crashpad handlers end on their own shortly after Chrome, and the
// kernel reaps a killed tree a moment later.
inline std::vector<int>
processesLeftBehind(const std::string& entry,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::vector<int> left;
    pollUntil(limit, std::chrono::milliseconds(50), [&] {
        left = liveProcessesWithEnvironment(entry);
        return left.empty();
    });
    return left;
}

} // namespace corvath::testing
