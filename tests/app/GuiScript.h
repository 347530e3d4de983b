#pragma once

#include "app/GUI.h"
#include "app/MainWindow.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace corvath::testing {

// Steps a test takes in the running window, one after the other, each once
// its condition holds. Conditions and actions run on the GUI thread. A step
// whose condition does not come within its limit is recorded as a failure and
// the window is closed, so the program ends and the test can report it.
class GuiScript {
  public:
    using Clock = std::chrono::steady_clock;

    GuiScript& then(std::string waitingFor, std::function<bool(GUI&)> ready,
                    std::function<void(GUI&)> action,
                    std::chrono::milliseconds limit = std::chrono::seconds(40)) {
        steps_.push_back({std::move(waitingFor), std::move(ready), std::move(action), limit});
        return *this;
    }

    // Call from AppContext::whenWindowReady.
    void start(GUI& gui) {
        auto* timer = new QTimer(gui.Window);
        stepStarted_ = Clock::now();
        QObject::connect(timer, &QTimer::timeout, [this, &gui, timer] { poll(gui, timer); });
        timer->start(20);
    }

    std::vector<std::string> failures;
    bool finished() const { return next_ == steps_.size(); }

  private:
    struct Step {
        std::string waitingFor;
        std::function<bool(GUI&)> ready;
        std::function<void(GUI&)> action;
        std::chrono::milliseconds limit;
    };

    void poll(GUI& gui, QTimer* timer) {
        if (next_ == steps_.size() || gui.closing()) {
            timer->stop();
            return;
        }
        Step& step = steps_[next_];
        if (step.ready(gui)) {
            ++next_;
            stepStarted_ = Clock::now();
            if (step.action)
                step.action(gui);
            return;
        }
        if (Clock::now() - stepStarted_ > step.limit) {
            failures.push_back("waited in vain for " + step.waitingFor);
            timer->stop();
            gui.mainwindow->close();
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    Clock::time_point stepStarted_;
};

} // namespace corvath::testing
