#pragma once

#include <csignal>

namespace localportal {

// SIGTERM and SIGINT, the ways a test ends a server program, taken out of
// every thread's hands so that only wait() sees them. Made in main before
// any thread starts: the threads inherit the mask. A client that hangs up
// mid-body is ignored too (SIGPIPE), so it cannot end the server.
class StopSignals {
  public:
    StopSignals();

    // Returns once one of the stop signals has come.
    void wait() const;

  private:
    sigset_t signals_{};
};

} // namespace localportal
