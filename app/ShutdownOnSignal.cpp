/*
 * Routes a shutdown request to the current window's close(), or without one ends the process with
 * status 130.
 */
#include "app/ShutdownOnSignal.h"

#include "app/WindowShell.h"
#include "os/ShutdownSignal.h"

#include <cstdlib>

namespace corvath {

ShutdownOnSignal::ShutdownOnSignal() {
    os::installShutdownRequestHandler([this] {
        if (WindowShell* shell = window_.load())
            shell->close();
        else
            std::_Exit(130);
    });
}

} // namespace corvath
