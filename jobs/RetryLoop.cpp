#include "jobs/RetryLoop.h"

#include "jobs/RunStopped.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace corvath::jobs {

namespace {

const FailureHandler* firstCatching(const std::vector<FailureHandler>& table,
                                    const std::exception& failure) {
    for (const auto& handler : table)
        if (handler.catches(failure))
            return &handler;
    return nullptr;
}

// Ends a loop of a bounded run that has gone round without getting anywhere
// for too long; the words say what it last met, which names the element.
class StallWatch {
  public:
    explicit StallWatch(const RunContext& context)
        : bounds_(context.bounds), started_(std::chrono::steady_clock::now()) {}

    void noteFailure(const std::exception& failure) { lastFailure_ = failure.what(); }

    void checkBeforeNextRound() const {
        if (!bounds_ || std::chrono::steady_clock::now() - started_ < bounds_->noProgressLimit)
            return;
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(bounds_->noProgressLimit).count();
        std::string words = seconds % 60 == 0
                                ? "no progress for " + std::to_string(seconds / 60) + " minutes"
                                : "no progress for " + std::to_string(seconds) + " seconds";
        words += lastFailure_.empty() ? "; the page never reached the state the step waits for"
                                      : "; the last failure: " + lastFailure_;
        throw StepStalled(words);
    }

  private:
    const RunBounds* bounds_;
    std::chrono::steady_clock::time_point started_;
    std::string lastFailure_;
};

} // namespace

FailureStep printFailure(std::string prefix) {
    return [prefix = std::move(prefix)](const RunContext& context, const std::exception& failure) {
        context.status->print(prefix + failure.what());
    };
}

FailureStep printText(std::string text) {
    return [text = std::move(text)](const RunContext& context, const std::exception&) {
        context.status->print(text);
    };
}

FailureStep logFailure(std::string prefix) {
    return [prefix = std::move(prefix)](const RunContext& context, const std::exception& failure) {
        context.status->debug(prefix + failure.what());
    };
}

FailureStep pauseFor(double seconds) {
    return [seconds](const RunContext& context, const std::exception&) { context.pause(seconds); };
}

FailureStep also(std::function<void()> action) {
    return [action = std::move(action)](const RunContext&, const std::exception&) { action(); };
}

bool retryRounds(const RunContext& context, const std::function<Round()>& attempt,
                 const std::vector<FailureHandler>& table, EachRound start) {
    StallWatch stall(context);
    for (;;) {
        if (start == EachRound::StartsWithStopCheck)
            stopIfCannotGoOn(context);
        try {
            if (attempt() == Round::Done)
                return true;
            stall.checkBeforeNextRound();
        } catch (const std::exception& failure) {
            const FailureHandler* handler = firstCatching(table, failure);
            if (handler == nullptr)
                throw;
            stopIfCannotGoOn(context);
            for (const auto& step : handler->steps)
                step(context, failure);
            switch (handler->then) {
            case AfterFailure::Retry:
                stall.noteFailure(failure);
                stall.checkBeforeNextRound();
                break;
            case AfterFailure::EndStep:
                return false;
            case AfterFailure::Rethrow:
                throw;
            }
        }
    }
}

bool tryOnce(const RunContext& context, const std::function<void()>& attempt,
             const std::vector<FailureHandler>& table) {
    if (std::any_of(table.begin(), table.end(),
                    [](const auto& handler) { return handler.then == AfterFailure::Retry; }))
        throw std::logic_error("a step tried once has a row that retries");
    return retryUntilDone(context, attempt, table);
}

} // namespace corvath::jobs
