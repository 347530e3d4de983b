#pragma once

#include "app/GUI.h"
#include "app/MainWindow.h"

#include <memory>

namespace corvath::testing {

// What the window's tests read and do beside its widgets: the frame (its
// close, its workers), the status operations a job calls, the progress total
// and the session's browser. The widgets themselves are found by object name.
class GuiProbe {
  public:
    explicit GuiProbe(GUI& gui) : gui_(gui) {}

    WindowShell& shell() const { return gui_.shell_; }
    MainWindow* window() const { return gui_.shell_.window(); }
    QWidget* rootWindow() const { return gui_.shell_.root(); }
    bool closing() const { return gui_.shell_.closing(); }
    Workers& workers() const { return gui_.shell_.workers(); }
    // As a job reports.
    jobs::StatusSink& status() const { return gui_; }
    Fraction progress() const { return gui_.progress(); }
    std::shared_ptr<browser::Session> currentDriver() const { return gui_.currentDriver(); }

  private:
    GUI& gui_;
};

} // namespace corvath::testing
