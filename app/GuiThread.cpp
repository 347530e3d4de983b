#include "app/GuiThread.h"

#include <QThread>

#include <chrono>
#include <future>
#include <memory>

namespace corvath {

namespace {
// An operation is taken by the GUI thread or given up by the worker, never
// both: a worker that gave up has unwound the stack the operation refers to.
enum class Handover { Pending, Running, Abandoned };
} // namespace

GuiThread::GuiThread(QObject* guiContext, const std::atomic<bool>& closing)
    : guiContext_(guiContext), closing_(closing) {}

bool GuiThread::isCurrent() const {
    return QThread::currentThread() == guiContext_->thread();
}

void GuiThread::run(const std::function<void()>& operation) const {
    if (isCurrent()) {
        operation();
        return;
    }
    if (closing_)
        throw ProgramClosing();

    auto handover = std::make_shared<std::atomic<Handover>>(Handover::Pending);
    auto outcome = std::make_shared<std::promise<void>>();
    auto finished = outcome->get_future();
    QMetaObject::invokeMethod(
        guiContext_,
        [this, &operation, handover, outcome] {
            auto expected = Handover::Pending;
            if (closing_) {
                // Queued before shutdown: the widgets it refers to may be
                // gone by now. The worker learns it is closing.
                if (handover->compare_exchange_strong(expected, Handover::Abandoned))
                    outcome->set_exception(std::make_exception_ptr(ProgramClosing()));
                return;
            }
            if (!handover->compare_exchange_strong(expected, Handover::Running))
                return;
            try {
                operation();
                outcome->set_value();
            } catch (...) {
                outcome->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);

    using namespace std::chrono_literals;
    while (finished.wait_for(50ms) != std::future_status::ready) {
        if (!closing_)
            continue;
        auto expected = Handover::Pending;
        if (handover->compare_exchange_strong(expected, Handover::Abandoned))
            throw ProgramClosing();
        // Already running on the GUI thread: shutdown ends its nested loops,
        // so it finishes soon; wait for it.
    }
    finished.get();
}

} // namespace corvath
