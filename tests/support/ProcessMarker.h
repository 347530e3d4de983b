#pragma once

#include "tests/support/LiveProcesses.h"
#include "tests/support/ScopedEnvironment.h"

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace corvath::testing {

// Marks every process this test starts from now on (ChromeDriver passes its
// environment to Chrome, Chrome to its helpers) so the test can tell its own
// leftovers from anybody else's browsers.
class ProcessMarker {
  public:
    ProcessMarker() {
        std::random_device random;
        entry_ = std::string(kName) + "=" + std::to_string(random()) + std::to_string(random());
        environment_.set(kName, entry_.substr(entry_.find('=') + 1));
    }

    // "NAME=value", as it stands in a marked process's environment.
    const std::string& entry() const { return entry_; }

    // Live processes other than this one that carry the mark.
    std::vector<int> marked() const { return liveProcessesWithEnvironment(entry_); }

    // The marked processes still running after up to `limit` to end.
    std::vector<int> leftBehind(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        return processesLeftBehind(entry_, limit);
    }

  private:
    static constexpr const char* kName = "CORVATH_TEST_PROCESS_MARK";
    ScopedEnvironment environment_;
    std::string entry_;
};

} // namespace corvath::testing
