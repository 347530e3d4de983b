#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace corvath::os {

// A process of its own that outlives this program by a moment: once the pipe
// from this program closes (because the tree was ended, or because this
// program died in any way, SIGKILL and crashes included) it kills every
// process whose environment holds `markEntry` ("NAME=VALUE") and removes
// `scratchFolder` when one is given. A mark rather than a process group or a
// parent chain: Chrome's crash handlers double-fork into sessions of their
// own, and once this program is gone the driver is nobody's child any more,
// but all of them inherit the environment.
class TreeWatchdog {
  public:
    TreeWatchdog(const std::string& markEntry, const std::filesystem::path& scratchFolder);
    TreeWatchdog(const TreeWatchdog&) = delete;
    TreeWatchdog& operator=(const TreeWatchdog&) = delete;
    ~TreeWatchdog();

    // Lets the watchdog sweep now and waits until it has finished (bounded
    // by its own few seconds of sweeping). Idempotent.
    void sweepAndWait();

  private:
    pid_t pid_ = -1;
    int pipeWriteEnd_ = -1;
};

} // namespace corvath::os
