#pragma once

#include <cstddef>

#include <sys/types.h>

namespace corvath::os {

// The processes of one tree as a forked helper finds and ends them (see
// ForkedHelper_posix.h: everything here is async-signal-safe and works in
// the memory of the object, which the program allocates before the fork).
//
// A member is a process whose environment holds the tree's mark, or one in
// the tree's process group, or a descendant of a member. Each way finds what
// the others miss: Chrome's helpers write their process title over the
// memory that /proc shows as their environment, so their mark disappears,
// but they stay below the marked driver and browser; Chrome's crash handlers
// double-fork out of the tree and the group, but keep the mark.
class ProcessFamily {
  public:
    // Finds the members and stops each (SIGSTOP) as it is found: a stopped
    // process starts no further ones, and it stays its children's parent, so
    // the tree holds still while it is read. Reads /proc again until a pass
    // finds no one new and every member has stopped, for at most
    // `limitMilliseconds`. `group` 0: no group. Answers how many members it
    // holds.
    std::size_t gatherAndStop(const char* markEntry, std::size_t markLength, pid_t group,
                              long limitMilliseconds);
    // SIGKILL to every member.
    void killAll() const;
    // Waits until no member is alive (ended, a zombie, or its process id
    // taken by another process); false when `limitMilliseconds` ran out.
    bool waitUntilGone(long limitMilliseconds) const;
    void clear() { count_ = 0; }

  private:
    struct Member {
        pid_t pid;
        // Tells a member from a later process that got its id.
        unsigned long long startTime;
    };

    bool holds(pid_t pid) const;
    bool isSameAlive(const Member& member) const;
    bool allStopped() const;
    bool scanOnce(const char* markEntry, std::size_t markLength, pid_t group);

    // Chrome with a few tabs is some dozens of processes; a family larger
    // than this is ended in rounds (see TreeWatchdog).
    static constexpr std::size_t capacity = 4096;
    Member members_[capacity];
    std::size_t count_ = 0;
};

} // namespace corvath::os
