/*
 * Blocks the stop signals, then collects one with sigwait, which needs them blocked beforehand in
 * every thread.
 */
#include "localportal/StopSignals.h"

#include <pthread.h>

namespace localportal {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void StopSignals::wait() const {
    int received = 0;
    sigwait(&signals_, &received);
}

} // namespace localportal
