#include "os/TreeWatchdog_posix.h"

#include "os/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The watchdog is forked from a program with many threads and is never
// exec'd until its work is done, so everything it runs after the fork must be
// async-signal-safe: raw system calls on buffers prepared before the fork, no
// allocation, no locks, no stdio.

namespace corvath::os {

namespace {

struct Linux64DirEntry {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

bool isDigits(const char* text) {
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// "/proc/<pid>/environ" into `out` (at least 64 bytes).
void environPath(const char* pid, char* out) {
    const char prefix[] = "/proc/";
    const char suffix[] = "/environ";
    std::size_t at = 0;
    for (std::size_t i = 0; prefix[i] != '\0'; ++i)
        out[at++] = prefix[i];
    for (std::size_t i = 0; pid[i] != '\0' && at < 40; ++i)
        out[at++] = pid[i];
    for (std::size_t i = 0; suffix[i] != '\0'; ++i)
        out[at++] = suffix[i];
    out[at] = '\0';
}

// Streams the NUL-separated environment and compares entry by entry, so an
// environment of any size needs only a small buffer.
bool environHolds(const char* path, const char* entry, std::size_t entryLength) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    std::size_t position = 0;
    bool matching = true;
    bool found = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got && !found; ++i) {
            const char c = buffer[i];
            if (c == '\0') {
                found = matching && position == entryLength;
                position = 0;
                matching = true;
            } else {
                matching = matching && position < entryLength && entry[position] == c;
                ++position;
            }
        }
        if (found)
            break;
    }
    ::close(fd);
    return found;
}

// Sends SIGKILL to every marked process; returns how many it found alive. A
// zombie's environment reads empty, so the dead are not counted.
int killMarked(const char* entry, std::size_t entryLength) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return 0;
    int found = 0;
    alignas(8) char buffer[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto* dirent = reinterpret_cast<const Linux64DirEntry*>(buffer + offset);
            offset += dirent->length;
            if (!isDigits(dirent->name))
                continue;
            char path[64];
            environPath(dirent->name, path);
            if (!environHolds(path, entry, entryLength))
                continue;
            pid_t pid = 0;
            for (const char* c = dirent->name; *c != '\0'; ++c)
                pid = pid * 10 + (*c - '0');
            ::kill(pid, SIGKILL);
            ++found;
        }
    }
    ::close(proc);
    return found;
}

void pause10ms() {
    timespec pause{0, 10 * 1000 * 1000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void runWatchdog(int readEnd, const char* entry, std::size_t entryLength,
                              const char* removeWith, char* const removeArgv[]) {
    // Out of the program's process group and session: a signal meant for
    // the program's terminal group must not end the watchdog before the
    // program has gone.
    ::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        ::sigaction(signal, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Nothing of the program's may stay open here: above all not its end of
    // this pipe, nor other watchdogs' pipes, nor sockets to the driver.
    if (readEnd != 3) {
        ::dup2(readEnd, 3);
        ::close(readEnd);
    }
    if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0) {
        for (int fd = 4; fd < 65536; ++fd)
            ::close(fd);
    }
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        if (devNull > 3)
            ::close(devNull);
    }

    char byte;
    while (::read(3, &byte, 1) < 0 && errno == EINTR) {
    }
    // Marked processes may still be starting children while the first
    // signals land; sweep until a pass finds none, for at most 5 seconds.
    for (int pass = 0; pass < 500 && killMarked(entry, entryLength) > 0; ++pass)
        pause10ms();
    if (removeWith != nullptr)
        ::execv(removeWith, removeArgv);
    ::_exit(0);
}

} // namespace

TreeWatchdog::TreeWatchdog(const std::string& markEntry,
                           const std::filesystem::path& scratchFolder) {
    // Everything the watchdog needs, prepared before the fork.
    std::string entry = markEntry;
    std::string removeProgram = "/bin/rm";
    std::string removeName = "rm";
    std::string removeFlags = "-rf";
    std::string endOfOptions = "--";
    std::string folder = scratchFolder.string();
    std::vector<char*> removeArgv{removeName.data(), removeFlags.data(), endOfOptions.data(),
                                  folder.data(), nullptr};
    const char* removeWith = scratchFolder.empty() ? nullptr : removeProgram.c_str();

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw ProcessStartError(std::string("cannot create the watchdog's pipe: ") +
                                std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw ProcessStartError(std::string("cannot start the watchdog: ") + std::strerror(error));
    }
    if (pid == 0)
        runWatchdog(ends[0], entry.c_str(), entry.size(), removeWith, removeArgv.data());
    ::close(ends[0]);
    pid_ = pid;
    pipeWriteEnd_ = ends[1];
}

TreeWatchdog::~TreeWatchdog() {
    sweepAndWait();
}

void TreeWatchdog::sweepAndWait() {
    if (pipeWriteEnd_ >= 0) {
        ::close(pipeWriteEnd_);
        pipeWriteEnd_ = -1;
    }
    if (pid_ > 0) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

} // namespace corvath::os
