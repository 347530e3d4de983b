#pragma once

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace corvath {

// Runs a window's whole life (its constructor returns once the main loop has
// ended) and ends the process with the window's exit status. The window is
// never destroyed: workers may still be inside it when the main loop has
// ended, and the process ends at once instead of tearing them down.
template <class Window, class... Arguments>
[[noreturn]] void runWindowToTheEnd(Arguments&&... arguments) {
    const Window* window = new Window(std::forward<Arguments>(arguments)...);
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(window->exitStatus());
}

} // namespace corvath
