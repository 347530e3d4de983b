#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace corvath {

// Thrown into a worker that wants the window after shutdown has begun, so the
// worker unwinds instead of waiting for a main loop that no longer runs.
class ProgramClosing : public std::runtime_error {
  public:
    ProgramClosing() : std::runtime_error("the program is closing") {}
};

// Carries widget operations from workers to the GUI thread. The worker waits
// until its operation is done, so its changes appear in the order it makes
// them; an exception of the operation travels back to the worker.
class GuiThread {
  public:
    GuiThread(QObject* guiContext, const std::atomic<bool>& closing);

    bool isCurrent() const;
    void run(const std::function<void()>& operation) const;

  private:
    QObject* guiContext_;
    const std::atomic<bool>& closing_;
};

} // namespace corvath
