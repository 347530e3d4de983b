#include "os/ShutdownSignal.h"

#include <csignal>
#include <thread>
#include <unistd.h>

namespace corvath::os {

namespace {
// The handler may only do async-signal-safe work, so it writes one byte to a
// pipe and a watcher thread does the rest. Blocking the signals instead would
// leak the blocked mask into ChromeDriver and Chrome, which then could not be
// terminated.
int wakePipe[2] = {-1, -1};

extern "C" void onShutdownSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(wakePipe[1], &byte, 1);
}
} // namespace

void installShutdownRequestHandler(std::function<void()> onRequest) {
    if (::pipe(wakePipe) != 0)
        return;
    std::thread([onRequest = std::move(onRequest)] {
        char byte;
        bool first = true;
        while (::read(wakePipe[0], &byte, 1) == 1) {
            // A second request while the first shutdown still runs means the
            // user wants out now.
            if (!first)
                ::_exit(130);
            first = false;
            onRequest();
        }
    }).detach();

    struct sigaction action {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace corvath::os
