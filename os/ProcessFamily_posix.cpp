#include "os/ProcessFamily_posix.h"

#include "os/ForkedHelper_posix.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvath::os {

namespace {

struct Linux64DirEntry {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    pid_t group = 0;
    unsigned long long startTime = 0;
};

bool parsePid(const char* text, pid_t& pid) {
    if (*text == '\0')
        return false;
    pid = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        pid = pid * 10 + (*text - '0');
    }
    return true;
}

// "/proc/<pid>/<file>" into `out` (at least 64 bytes).
void procPath(pid_t pid, const char* file, char* out) {
    char digits[16];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + pid % 10);
        pid /= 10;
    } while (pid > 0 && length < 15);
    std::size_t at = 0;
    for (const char* c = "/proc/"; *c != '\0'; ++c)
        out[at++] = *c;
    while (length > 0)
        out[at++] = digits[--length];
    out[at++] = '/';
    for (const char* c = file; *c != '\0' && at < 62; ++c)
        out[at++] = *c;
    out[at] = '\0';
}

bool isDead(char state) {
    return state == 'Z' || state == 'X' || state == 'x';
}

bool readStat(pid_t pid, ProcessStat& out) {
    char path[64];
    procPath(pid, "stat", path);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[1024];
    ssize_t got;
    do {
        got = ::read(fd, text, sizeof text - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // The command name sits in parentheses and may itself hold blanks or ')'.
    const char* close = nullptr;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c == ')')
            close = c;
    if (close == nullptr || close[1] != ' ')
        return false;
    // Fields from the third on: state, parent, group, ..., the start time
    // 22nd.
    int field = 3;
    unsigned long long value = 0;
    bool inNumber = false;
    for (const char* c = close + 2; *c != '\0' && field <= 22; ++c) {
        if (*c == ' ') {
            if (field == 4)
                out.parent = static_cast<pid_t>(value);
            if (field == 5)
                out.group = static_cast<pid_t>(value);
            if (field == 22)
                out.startTime = value;
            ++field;
            value = 0;
            inNumber = false;
            continue;
        }
        if (field == 3) {
            out.state = *c;
        } else if (*c >= '0' && *c <= '9') {
            value = value * 10 + static_cast<unsigned long long>(*c - '0');
            inNumber = true;
        }
    }
    if (field == 22 && inNumber)
        out.startTime = value;
    return field >= 22;
}

// Streams the NUL-separated environment and compares entry by entry, so an
// environment of any size needs only a small buffer.
bool environHolds(pid_t pid, const char* entry, std::size_t entryLength) {
    char path[64];
    procPath(pid, "environ", path);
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

} // namespace

bool ProcessFamily::holds(pid_t pid) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (members_[i].pid == pid)
            return true;
    return false;
}

bool ProcessFamily::isSameAlive(const Member& member) const {
    ProcessStat stat;
    return readStat(member.pid, stat) && !isDead(stat.state) && stat.startTime == member.startTime;
}

bool ProcessFamily::allStopped() const {
    for (std::size_t i = 0; i < count_; ++i) {
        ProcessStat stat;
        if (!readStat(members_[i].pid, stat) || stat.startTime != members_[i].startTime)
            continue;
        // A process in uninterruptible sleep runs none of its own code before
        // it stops, so it starts nothing new either. Waiting for it to stop
        // could take until the limit: a process that started a child with
        // vfork sleeps so until the child execs, and the child, stopped
        // before its exec, never will.
        const char state = stat.state;
        if (!isDead(state) && state != 'T' && state != 't' && state != 'D')
            return false;
    }
    return true;
}

// One pass over /proc; true when it found someone new.
bool ProcessFamily::scanOnce(const char* markEntry, std::size_t markLength, pid_t group) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return false;
    const pid_t self = ::getpid();
    bool grew = false;
    alignas(8) char buffer[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const Linux64DirEntry*>(buffer + offset);
            offset += entry->length;
            pid_t pid = 0;
            if (!parsePid(entry->name, pid) || pid == self || holds(pid))
                continue;
            ProcessStat stat;
            if (!readStat(pid, stat) || isDead(stat.state))
                continue;
            // The kernel gives no new process the id of a group that still
            // has members, so the group's id stays ours while it matters.
            const bool member = holds(stat.parent) || (group > 0 && stat.group == group) ||
                                environHolds(pid, markEntry, markLength);
            if (!member)
                continue;
            if (count_ == capacity)
                break;
            members_[count_++] = Member{pid, stat.startTime};
            ::kill(pid, SIGSTOP);
            grew = true;
        }
    }
    ::close(proc);
    return grew;
}

std::size_t ProcessFamily::gatherAndStop(const char* markEntry, std::size_t markLength, pid_t group,
                                         long limitMilliseconds) {
    const long long deadline = forked::nowMilliseconds() + limitMilliseconds;
    for (;;) {
        // A child that appears in the pass after its parent still counts: a
        // new member always means one more pass.
        const bool grew = scanOnce(markEntry, markLength, group);
        if (count_ == capacity || forked::nowMilliseconds() >= deadline)
            break;
        if (grew)
            continue;
        // SIGSTOP takes effect on the way back to user space: a member in
        // the middle of a fork finishes it first, and its new child must
        // still be found.
        if (allStopped()) {
            // A member still in the kernel's part of a fork shows its child
            // only once that fork is complete: one more look, a moment on.
            forked::pauseMilliseconds(5);
            if (!scanOnce(markEntry, markLength, group))
                break;
            continue;
        }
        forked::pauseMilliseconds(2);
    }
    return count_;
}

void ProcessFamily::killAll() const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (isSameAlive(members_[i]))
            ::kill(members_[i].pid, SIGKILL);
    }
}

bool ProcessFamily::waitUntilGone(long limitMilliseconds) const {
    const long long deadline = forked::nowMilliseconds() + limitMilliseconds;
    for (;;) {
        bool anyAlive = false;
        for (std::size_t i = 0; i < count_ && !anyAlive; ++i)
            anyAlive = isSameAlive(members_[i]);
        if (!anyAlive)
            return true;
        if (forked::nowMilliseconds() >= deadline)
            return false;
        forked::pauseMilliseconds(5);
    }
}

} // namespace corvath::os
