#pragma once

#include <functional>

namespace corvath::os {

// Runs onRequest (on a thread of its own, never inside a signal handler) when
// the console user asks the program to stop: Ctrl+C or SIGTERM on POSIX,
// Ctrl+C, Ctrl+Break or the console closing on Windows. Install once, early,
// on the main thread.
void installShutdownRequestHandler(std::function<void()> onRequest);

} // namespace corvath::os
