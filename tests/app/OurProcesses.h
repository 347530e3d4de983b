#pragma once

#include "tests/support/LiveProcesses.h"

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
        return liveProcessesWithEnvironment(std::string(kName) + "=" + value_);
    }

  private:
    static constexpr const char* kName = "CORVATH_TEST_PROCESS_MARK";
    std::string value_;
};

} // namespace corvath::testing
