#include "os/TreeWatchdog_posix.h"

#include "os/ChildProcess.h"
#include "os/ForkedHelper_posix.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The watchdog is forked from a program with many threads and is never
// exec'd until its work is done, so everything it runs after the fork must be
// async-signal-safe (see ForkedHelper_posix.h).

namespace corvath::os {

namespace {

// Members that are still starting children when the first signals land, or
// more of them than one family holds, are ended in further rounds.
constexpr int maxRounds = 5;
// Nothing of a killed program may run 2 s on: a round that cannot settle
// (a member a busy machine has not yet let stop) kills what it holds after
// at most a second, and the next round takes what came after.
constexpr long gatherLimitMs = 1000;
constexpr long deathLimitMs = 5000;
// A member that escaped every round (a process that hid its mark and lost
// its parent before the watchdog looked) may still write into the folder
// while it is removed: a few tries, apart enough for it to finish a file.
constexpr int removalTries = 5;
constexpr long removalPauseMs = 200;

struct Removal {
    const char* program;
    char* const* argv;
    const char* folder;
};

void removeFolder(const Removal& removal) {
    for (int attempt = 0; attempt < removalTries; ++attempt) {
        forked::runToEnd(removal.program, removal.argv);
        if (::access(removal.folder, F_OK) != 0 && errno == ENOENT)
            return;
        forked::pauseMilliseconds(removalPauseMs);
    }
}

// Reads the connection until this program closes it; answers the group it
// named (its digits), 0 when none.
pid_t readGroupUntilEnd() {
    pid_t group = 0;
    char buffer[64];
    for (;;) {
        const ssize_t got = ::read(3, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return group;
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9' && group < 100000000)
                group = group * 10 + (buffer[i] - '0');
        }
    }
}

[[noreturn]] void runWatchdog(int connection, const char* entry, std::size_t entryLength,
                              ProcessFamily& family, const Removal* removal) {
    forked::detachFromProgram(connection);
    const pid_t group = readGroupUntilEnd();
    for (int round = 0; round < maxRounds; ++round) {
        family.clear();
        if (family.gatherAndStop(entry, entryLength, group, gatherLimitMs) == 0)
            break;
        family.killAll();
        family.waitUntilGone(deathLimitMs);
    }
    if (removal != nullptr)
        removeFolder(*removal);
    ::_exit(0);
}

} // namespace

TreeWatchdog::TreeWatchdog(const std::string& markEntry, const std::filesystem::path& scratchFolder)
    : family_(std::make_unique<ProcessFamily>()) {
    // Everything the watchdog needs, prepared before the fork.
    std::string entry = markEntry;
    std::string removeProgram = "/bin/rm";
    std::string removeName = "rm";
    std::string removeFlags = "-rf";
    std::string endOfOptions = "--";
    std::string folder = scratchFolder.string();
    std::vector<char*> removeArgv{removeName.data(), removeFlags.data(), endOfOptions.data(),
                                  folder.data(), nullptr};
    const Removal removal{removeProgram.c_str(), removeArgv.data(), folder.c_str()};

    // A socket rather than a pipe: sending to a watchdog that is gone must
    // not raise SIGPIPE in this program.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw ProcessStartError(std::string("cannot connect to the watchdog: ") +
                                std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw ProcessStartError(std::string("cannot start the watchdog: ") + std::strerror(error));
    }
    if (pid == 0)
        runWatchdog(ends[0], entry.c_str(), entry.size(), *family_,
                    scratchFolder.empty() ? nullptr : &removal);
    ::close(ends[0]);
    pid_ = pid;
    connection_ = ends[1];
}

void TreeWatchdog::watchGroup(pid_t group) {
    if (connection_ < 0)
        return;
    // One short send; a watchdog that is gone already is no reason to fail.
    const std::string digits = std::to_string(group) + "\n";
    ::send(connection_, digits.data(), digits.size(), MSG_NOSIGNAL);
}

TreeWatchdog::~TreeWatchdog() {
    sweepAndWait();
}

void TreeWatchdog::sweepAndWait() {
    if (connection_ >= 0) {
        ::close(connection_);
        connection_ = -1;
    }
    if (pid_ > 0) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

} // namespace corvath::os
