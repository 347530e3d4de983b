#pragma once

#include <atomic>

namespace corvath {

class WindowShell;

// Ctrl+C and SIGTERM take the window's own way out once a window exists;
// before that there is no browser to quit and the program just ends. One
// handler for both kinds of window: a second one would race the first for
// the signal. Lives as long as the program.
class ShutdownOnSignal {
  public:
    // Installs the handler: once, early, on the main thread.
    ShutdownOnSignal();
    ShutdownOnSignal(const ShutdownOnSignal&) = delete;
    ShutdownOnSignal& operator=(const ShutdownOnSignal&) = delete;

    // The window a request closes from now on; from AppContext::whenShellReady.
    void windowShown(WindowShell& shell) { window_ = &shell; }

  private:
    std::atomic<WindowShell*> window_{nullptr};
};

} // namespace corvath
