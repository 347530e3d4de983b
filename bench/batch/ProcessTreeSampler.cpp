/*
 * Measures what this process and its descendants use by reading /proc at intervals on a worker
 * thread. Each sample rebuilds the process tree from parent ids, adds up its memory and stores
 * each process's latest CPU count. Stopping joins the worker, takes a last sample and turns the
 * counts into seconds and a busy share. The mutex guards the results and the stop flags, and is
 * not held while /proc is read for a sample.
 */
#include "bench/batch/ProcessTreeSampler.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace corvath::bench {

namespace {

// CPU time is in clock ticks and counts from the start of the process, not from the previous
// sample.
struct ProcessStat {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string name;
    std::uint64_t cpuTicks = 0;
    std::uint64_t startTime = 0;
};

// /proc/<pid>/stat; the name may hold spaces and parentheses, so the fields
// are counted from the last ')'.
bool readStat(pid_t pid, ProcessStat& stat) {
    // A process may end between the listing of /proc and this read; the read then fails and the
    // process is left out of the sample.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    stat.pid = pid;
    stat.name = line.substr(open + 1, close - open - 1);
    // Skips the parenthesis and the space after it, so the first entry is the state. An index is
    // the field's number less 3: ppid 4 is at 1, utime 14 at 11, starttime 22 at 19.
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    // Fields from the state (3rd of the line) on: ppid 4th, utime 14th,
    // stime 15th, starttime 22nd.
    if (fields.size() < 20)
        return false;
    stat.parent = std::stoi(fields[1]);
    stat.cpuTicks = std::stoull(fields[11]) + std::stoull(fields[12]);
    stat.startTime = std::stoull(fields[19]);
    return true;
}

// Rss and Pss in kB; nothing for a process gone or a zombie.
std::pair<std::uint64_t, std::uint64_t> rssAndPss(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::uint64_t rss = 0;
    std::uint64_t pss = 0;
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kb = 0;
        fields >> key >> kb;
        // The whole key is compared, so the finer entries such as Pss_Anon are not taken for the
        // total.
        if (key == "Rss:")
            rss = kb;
        else if (key == "Pss:")
            pss = kb;
    }
    return {rss, pss};
}

} // namespace

ProcessTreeSampler::ProcessTreeSampler(std::set<std::string> excluded,
                                       std::chrono::milliseconds every)
    : excluded_(std::move(excluded)), every_(every), machineAtStart_(machineTimes()) {
    worker_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        // The first sample is taken at once. The lock is dropped around each one because
        // sampleOnce() takes it itself.
        while (!stopping_) {
            lock.unlock();
            sampleOnce();
            lock.lock();
            // Wakes early when stopping, so stop() need not sit out the interval.
            wake_.wait_for(lock, every_, [this] { return stopping_; });
        }
    });
}

ProcessTreeSampler::~ProcessTreeSampler() {
    stop();
}

TreeUsage ProcessTreeSampler::stop() {
    {
        std::lock_guard lock(mutex_);
        // A later call, such as the destructor's after an explicit stop, gets the stored result
        // and does not join again.
        if (stopped_)
            return usage_;
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    // Catches the CPU time used since the worker's last sample by processes still alive.
    sampleOnce();
    const CpuTimes machineNow = machineTimes();
    std::lock_guard lock(mutex_);
    stopped_ = true;
    std::uint64_t ticks = 0;
    // Processes that ended earlier are included with their last sampled count. At 100 ticks a
    // second, 1500 ticks are 15 s.
    for (const auto& [process, used] : cpuTicks_)
        ticks += used;
    usage_.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto total = machineNow.total - machineAtStart_.total;
    usage_.machineBusy = total > 0 ? static_cast<double>(machineNow.busy - machineAtStart_.busy) /
                                         static_cast<double>(total)
                                   : 0;
    return usage_;
}

// Reads the first line of /proc/stat, the sum over all CPUs. Idle and iowait count towards the
// total but not as busy; the figures run from boot, so only the difference of two readings is of
// use.
ProcessTreeSampler::CpuTimes ProcessTreeSampler::machineTimes() {
    std::ifstream file("/proc/stat");
    std::string cpu;
    file >> cpu;
    CpuTimes times;
    // user nice system idle iowait irq softirq steal
    for (int field = 0; field < 8; ++field) {
        std::uint64_t value = 0;
        file >> value;
        times.total += value;
        if (field != 3 && field != 4)
            times.busy += value;
    }
    return times;
}

void ProcessTreeSampler::sampleOnce() {
    std::map<pid_t, ProcessStat> all;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcessStat stat;
        if (readStat(std::stoi(name), stat))
            all[stat.pid] = stat;
    }
    std::multimap<pid_t, pid_t> children;
    for (const auto& [pid, stat] : all)
        children.emplace(stat.parent, pid);

    std::vector<pid_t> tree{::getpid()};
    std::uint64_t rss = 0;
    std::uint64_t pss = 0;
    int processes = 0;
    std::map<std::pair<pid_t, std::uint64_t>, std::uint64_t> ticks;
    // The list grows while it is walked, hence the index: children are added behind their parent.
    // Skipping an excluded process before its children are added drops its whole branch.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto it = all.find(tree[i]);
        if (it == all.end() || excluded_.count(it->second.name))
            continue;
        const auto [processRss, processPss] = rssAndPss(tree[i]);
        rss += processRss;
        pss += processPss;
        // A zombie has no memory to count, but its CPU ticks can still be read and are kept below.
        processes += processRss > 0 ? 1 : 0;
        ticks[{tree[i], it->second.startTime}] = it->second.cpuTicks;
        const auto [from, to] = children.equal_range(tree[i]);
        for (auto child = from; child != to; ++child)
            tree.push_back(child->second);
    }

    std::lock_guard lock(mutex_);
    // Replaced, not added, since each count already covers the process's whole life.
    for (const auto& [process, used] : ticks)
        cpuTicks_[process] = used;
    ++usage_.samples;
    const double pssMiB = static_cast<double>(pss) / 1024.0;
    // The process count belongs to the PSS peak; the RSS peak below is tracked apart and may come
    // from another sample.
    if (pssMiB > usage_.peakPssMiB) {
        usage_.peakPssMiB = pssMiB;
        usage_.processesAtPeak = processes;
    }
    usage_.peakRssMiB = std::max(usage_.peakRssMiB, static_cast<double>(rss) / 1024.0);
}

} // namespace corvath::bench
