/*
 * Runs a page step over and over until it is done, a table row ends it or an exception leaves the
 * loop. The small factories build the steps a row carries; retryRounds looks up the first matching
 * row, runs its steps in order and then follows its AfterFailure. tryOnce uses the same loop with
 * rows that cannot send it round again.
 */
#include "jobs/RetryLoop.h"

#include "jobs/RunStopped.h"
#include "jobs/StallWatch.h"

#include <algorithm>
#include <stdexcept>

namespace corvath::jobs {

namespace {

// The result points into the caller's table. The first match wins, so a row for a base class hides
// later rows for its derived classes.
const FailureHandler* firstCatching(const std::vector<FailureHandler>& table,
                                    const std::exception& failure) {
    for (const auto& handler : table)
        if (handler.catches(failure))
            return &handler;
    return nullptr;
}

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
                 const std::vector<FailureHandler>& table, EachRound start,
                 std::string whatStalled) {
    // One watch spans the whole loop, so unfinished and failed rounds count against the same
    // limit.
    StallWatch stall(context.policy, std::move(whatStalled));
    for (;;) {
        if (start == EachRound::StartsWithStopCheck)
            stopIfCannotGoOn(context);
        try {
            if (attempt() == Round::Done)
                return true;
            // Called inside the try, yet StepStalled gets out: it is no std::exception, so the
            // catch below does not match it.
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
                // A bare throw passes on the original object with its full type, which the
                // caller's own handlers may match on.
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
    // With no retrying row and a void attempt, which counts as done once it returns, the loop
    // cannot start a second round.
    return retryUntilDone(context, attempt, table);
}

} // namespace corvath::jobs
