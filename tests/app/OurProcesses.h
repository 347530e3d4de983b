#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvath::testing {

// Marks every process this test starts from now on (ChromeDriver passes its
// environment to Chrome, Chrome to its helpers) so the test can tell its own
// leftovers from anybody else's browsers.
class ProcessMarker {
  public:
    ProcessMarker() {
        std::random_device random;
        value_ = std::to_string(random()) + std::to_string(random());
        ::setenv(kName, value_.c_str(), 1);
    }
    ~ProcessMarker() { ::unsetenv(kName); }

    // Live processes other than this one that carry the mark.
    std::vector<int> marked() const {
        const std::string needle = std::string(kName) + "=" + value_;
        std::vector<int> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int pid = std::stoi(name);
            if (pid == ::getpid() || isZombie(entry.path()))
                continue;
            std::ifstream environ(entry.path() / "environ", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(environ)),
                                   std::istreambuf_iterator<char>());
            if (text.find(needle) != std::string::npos)
                found.push_back(pid);
        }
        return found;
    }

  private:
    static bool isZombie(const std::filesystem::path& process) {
        std::ifstream stat(process / "stat");
        std::string pid, command, state;
        stat >> pid >> command >> state;
        return state == "Z";
    }

    static constexpr const char* kName = "CORVATH_TEST_PROCESS_MARK";
    std::string value_;
};

} // namespace corvath::testing
