#include "os/ChildProcess.h"
#include "os/ChildProcessTree.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include "os/TreeWatchdog_posix.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// How the tree is ended on POSIX.
//
// The child is started as the leader of a new process group, and with a mark
// in its environment that Chrome and all its helpers inherit. Checked with
// Chromium: ChromeDriver starts Chrome in its own group, and Chrome's browser,
// zygote, renderer and GPU processes all stay in it; Chrome's crashpad
// handlers double-fork into their own sessions, but carry the mark.
//
// Ending the tree: take a snapshot of every descendant by parent chain, send
// SIGKILL to the group and to that snapshot, reap the child, then let the
// watchdog (TreeWatchdog_posix.h) end whatever still carries the mark, is in
// the group, or lives below a process that does or is, and remove the
// scratch folder once all of them have gone. The watchdog does the same on its own when this
// program dies, so nothing of the tree outlives the program. SIGKILL rather than SIGTERM: the
// browser has already been asked to close through WebDriver when this runs, and what is left must
// not be able to linger.

namespace corvath::os {

namespace {

struct ProcStat {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
};

bool readProcStat(pid_t pid, ProcStat& out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The command name sits in parentheses and may itself hold blanks or ')'.
    auto close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    out.pid = pid;
    rest >> out.state >> out.parent >> out.group;
    return static_cast<bool>(rest);
}

std::vector<ProcStat> allProcesses() {
    std::vector<ProcStat> result;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcStat stat;
        if (readProcStat(static_cast<pid_t>(std::stol(name)), stat))
            result.push_back(stat);
    }
    return result;
}

std::set<pid_t> descendantsOf(pid_t root, const std::vector<ProcStat>& processes) {
    std::set<pid_t> found{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& p : processes) {
            if (found.count(p.parent) != 0 && found.insert(p.pid).second)
                grew = true;
        }
    }
    found.erase(root);
    return found;
}

std::vector<std::string>
mergedEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : overrides)
            replaced = replaced || key == name;
        if (!replaced)
            result.push_back(std::move(text));
    }
    for (const auto& [key, value] : overrides)
        result.push_back(key + "=" + value);
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::string uniqueMarkEntry() {
    std::random_device random;
    return "CORVATH_PROCESS_TREE=" + std::to_string(::getpid()) + "-" + std::to_string(random()) +
           std::to_string(random());
}

} // namespace

struct ChildProcess::State {
    std::mutex mutex;
    pid_t pid = -1;
    bool reaped = false;
    bool treeEnded = false;
    std::unique_ptr<TreeWatchdog> watchdog;

    // Caller holds the mutex.
    void reapIfExited(bool block) {
        if (reaped)
            return;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid || (r < 0 && errno == ECHILD))
            reaped = true;
    }

    void endTree() {
        std::lock_guard lock(mutex);
        if (treeEnded)
            return;
        std::set<pid_t> targets;
        if (!reaped)
            targets = descendantsOf(pid, allProcesses());
        ::kill(-pid, SIGKILL);
        if (!reaped)
            ::kill(pid, SIGKILL);
        for (pid_t member : targets)
            ::kill(member, SIGKILL);
        reapIfExited(true);

        // Orphaned members are reaped by init; wait until none is still alive
        // so that callers may rely on the tree being gone when this returns.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            bool alive = false;
            for (const auto& p : allProcesses()) {
                const bool ours = p.group == pid || targets.count(p.pid) != 0;
                if (ours && p.state != 'Z' && p.state != 'X') {
                    ::kill(p.pid, SIGKILL);
                    alive = true;
                }
            }
            if (!alive)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (watchdog)
            watchdog->sweepAndWait();
        treeEnded = true;
    }
};

ChildProcess ChildProcess::spawn(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 const Options& options) {
    throwIfFolder(executable);
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string mark = uniqueMarkEntry();
    auto overrides = options.environment;
    overrides.emplace_back(mark.substr(0, mark.find('=')), mark.substr(mark.find('=') + 1));
    std::vector<std::string> envp = mergedEnvironment(overrides);
    // Watching before the child exists: there is no moment in which the
    // program could die and leave it behind.
    auto watchdog = std::make_unique<TreeWatchdog>(mark, options.scratchFolder);
    auto argvPointers = pointersTo(argv);
    auto envPointers = pointersTo(envp);

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The parent's signal mask and ignored signals must not leak into the driver.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    // The driver and the browser talk on their own stdout/stderr; that is not
    // this program's diagnostic output. Nothing else of ours (sockets to the
    // driver, files) may be inherited either.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes,
                                    argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw ProcessStartError("cannot start " + printablePath(executable) + ": " +
                                systemErrorWithNumber(static_cast<unsigned long>(error)));

    watchdog->watchGroup(pid);
    auto state = std::make_shared<State>();
    state->pid = pid;
    state->watchdog = std::move(watchdog);
    return ChildProcess(std::move(state));
}

long ChildProcess::pid() const {
    return state_ ? state_->pid : -1;
}

bool ChildProcess::isRunning() const {
    if (!state_)
        return false;
    std::lock_guard lock(state_->mutex);
    state_->reapIfExited(false);
    return !state_->reaped;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (isRunning()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The owner's part both platforms share (ChildProcess.cpp) ends the tree
// through this.
void endTree(ChildProcess::State& state) {
    state.endTree();
}

} // namespace corvath::os
