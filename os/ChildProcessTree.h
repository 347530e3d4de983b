#pragma once

#include "os/ChildProcess.h"

namespace corvath::os {

// How a platform ends the tree it keeps in ChildProcess::State, for the
// owner's moves and destruction that both platforms share (ChildProcess.cpp).
// Returns once the tree is gone; idempotent, safe from any thread. Defined in
// ChildProcess_posix.cpp and ChildProcess_windows.cpp.
void endTree(ChildProcess::State& state);

} // namespace corvath::os
