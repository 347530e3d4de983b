/*
 * Passes console stop events to one stored callback; the second such event ends the process at
 * once with exit code 130.
 */
#include "os/ShutdownSignal.h"

#include <windows.h>

#include <cstdlib>
#include <thread>

namespace corvath::os {

namespace {
std::function<void()>* shutdownRequest = nullptr;
volatile LONG requests = 0;

BOOL WINAPI onConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (InterlockedIncrement(&requests) > 1)
            std::_Exit(130);
        // The control handler already runs on a thread of its own.
        (*shutdownRequest)();
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void installShutdownRequestHandler(std::function<void()> onRequest) {
    // Set before the handler is registered, because an event may arrive right after that. It is
    // not freed, as the handler can run until the process ends.
    shutdownRequest = new std::function<void()>(std::move(onRequest));
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

} // namespace corvath::os
