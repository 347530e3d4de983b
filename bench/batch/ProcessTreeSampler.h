#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace corvath::bench {

// What a process tree used while it was watched.
struct TreeUsage {
    double peakPssMiB = 0;
    double peakRssMiB = 0;
    int processesAtPeak = 0;
    // User plus system time of every process seen, as last sampled.
    double cpuSeconds = 0;
    // The whole machine's busy share of its CPUs over the same time, from
    // /proc/stat: the other users of the machine show up here.
    double machineBusy = 0;
    int samples = 0;
};

// Samples this process and its descendants every `every`: the sum of their
// PSS and RSS from /proc/<pid>/smaps_rollup, and their CPU times. Processes
// whose command name is in `excluded` (the local portal, a peer rather than
// part of the program) are left out with their descendants. Make this
// process a child subreaper first, so that what double-forks away (Chrome's
// crash handler) stays in the tree.
class ProcessTreeSampler {
  public:
    explicit ProcessTreeSampler(std::set<std::string> excluded,
                                std::chrono::milliseconds every = std::chrono::milliseconds(200));
    ~ProcessTreeSampler();
    ProcessTreeSampler(const ProcessTreeSampler&) = delete;
    ProcessTreeSampler& operator=(const ProcessTreeSampler&) = delete;

    // Ends the sampling (once) and returns what was seen.
    TreeUsage stop();

  private:
    struct CpuTimes {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };
    void sampleOnce();
    static CpuTimes machineTimes();

    const std::set<std::string> excluded_;
    const std::chrono::milliseconds every_;
    const CpuTimes machineAtStart_;
    // pid and start time, so a reused pid is another process.
    std::map<std::pair<pid_t, std::uint64_t>, std::uint64_t> cpuTicks_;
    TreeUsage usage_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool stopped_ = false;
    std::thread worker_;
};

} // namespace corvath::bench
