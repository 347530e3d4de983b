#pragma once

#include <sys/types.h>

// What a helper process needs that is forked from this program and runs
// without exec'ing: the program has many threads, so after the fork only
// async-signal-safe work is allowed. Everything here is raw system calls on
// memory prepared before the fork: no allocation, no locks, no stdio.

namespace corvath::os::forked {

// Makes the freshly forked helper independent of the program: a session of
// its own (a signal to the program's terminal group must not end it before
// the program has gone), the usual ending signals ignored, and nothing of the
// program's left open but `keepDescriptor`, which becomes descriptor 3.
// Standard input and output go to /dev/null.
void detachFromProgram(int keepDescriptor);

// Milliseconds of a clock that never jumps.
long long nowMilliseconds();
void pauseMilliseconds(long milliseconds);

// Runs `program` with `argv` (no PATH search) and waits for it; true when it
// exited with status 0.
bool runToEnd(const char* program, char* const argv[]);

} // namespace corvath::os::forked
