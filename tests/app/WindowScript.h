#pragma once

#include "GuiProbe.h"
#include "app/GUI.h"
#include "app/MainWindow.h"
#include "tests/support/LiveProcesses.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace corvath::testing {

// What a window test does while the program runs: a plain function on the
// GUI thread, so it reads and drives the widgets directly, and waits with
// waitFor, which keeps the program's own events flowing meanwhile.
using WindowScript = std::function<void(GUI&)>;

// The program's main window; null once it is gone.
inline MainWindow* mainWindow(GUI& gui) {
    return GuiProbe(gui).window();
}

// Runs `script` once the program's main loop has started; call from
// AppContext::whenWindowReady. A script stopped by a fatal failure closes the
// window, so the program ends and the test can report it.
inline void runInWindow(GUI& gui, WindowScript script) {
    QTimer::singleShot(0, GuiProbe(gui).rootWindow(), [&gui, script = std::move(script)] {
        script(gui);
        if (::testing::Test::HasFatalFailure() && !GuiProbe(gui).closing())
            mainWindow(gui)->close();
    });
}

// Waits on the GUI thread until `ready` holds. False, with a failure naming
// what was awaited, when `limit` passes first or the program ends meanwhile;
// the window is then closed so the program ends.
[[nodiscard]] inline bool waitFor(GUI& gui, const std::string& what, std::function<bool()> ready,
                                  std::chrono::milliseconds limit = std::chrono::seconds(40)) {
    const GuiProbe probe(gui);
    const bool held = QTest::qWaitFor([&] { return ready() || probe.closing(); },
                                      static_cast<int>(limit.count())) &&
                      ready();
    if (held)
        return true;
    if (probe.closing()) {
        ADD_FAILURE() << "the program ended while waiting for " << what;
    } else {
        ADD_FAILURE() << "waited " << limit.count() << " ms in vain for " << what;
        mainWindow(gui)->close();
    }
    return false;
}

// A widget of the window by its object name; null when there is none.
template <class Widget> Widget* child(GUI& gui, const char* name) {
    return mainWindow(gui) ? mainWindow(gui)->findChild<Widget*>(name) : nullptr;
}

// Once the main loop has ended: whether every worker of the program ended
// within `limit`.
inline bool workersEndWithin(GUI& gui, std::chrono::milliseconds limit) {
    return pollUntil(limit, std::chrono::milliseconds(10),
                     [&gui] { return GuiProbe(gui).workers().running() == 0; });
}

} // namespace corvath::testing
