#pragma once

#include "os/ProcessFamily_posix.h"

#include <filesystem>
#include <memory>
#include <string>

#include <sys/types.h>

namespace corvath::os {

// A process of its own that outlives this program by a moment: once the
// connection from this program closes (because the tree was ended, or
// because this program died in any way, SIGKILL and crashes included) it
// ends the tree's family (see ProcessFamily: every process that carries
// `markEntry` ("NAME=VALUE") in its environment or belongs to the tree's
// process group, and everything below those), waits until none of them is
// alive, and only then removes `scratchFolder` when one is given: a member
// still running would write into it again.
//
// Not this program's children: once this program is gone the driver is
// nobody's child any more.
class TreeWatchdog {
  public:
    TreeWatchdog(const std::string& markEntry, const std::filesystem::path& scratchFolder);
    TreeWatchdog(const TreeWatchdog&) = delete;
    TreeWatchdog& operator=(const TreeWatchdog&) = delete;
    ~TreeWatchdog();

    // The tree's process group, once its first process exists.
    void watchGroup(pid_t group);

    // Lets the watchdog sweep now and waits until it has finished (bounded
    // by its own few seconds of sweeping). Idempotent.
    void sweepAndWait();

  private:
    pid_t pid_ = -1;
    int connection_ = -1;
    // The watchdog's working memory, allocated here before the fork.
    std::unique_ptr<ProcessFamily> family_;
};

} // namespace corvath::os
