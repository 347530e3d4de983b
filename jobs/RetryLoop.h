#pragma once

#include "jobs/RunContext.h"

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvath::jobs {

// A page step's catch table and the loop that keeps trying the step until it
// is done. The portal's pages come late, get covered and go stale, so most
// steps try again on what they expect to pass; what each step retries, with
// which words and pauses, is written as "Catches:" above the step.
//
// Every handler starts with stopIfCannotGoOn (jobs/RunStopped.h), inside the
// catch while the failure is being handled: Cancelled once the window is
// closed (a closing browser fails everything), BrowserSessionLost when the
// driver is gone or no longer knows the session, which no retry can mend. So
// the steps' tables are about the failures of a browser and a portal that are
// still there.
//
// Browser failures (browser/BrowserError.h). The driver's own: NoSuchElement,
// ClickIntercepted, NotInteractable, StaleElement, Timeout (W3C "timeout"),
// other WebDriverError, DriverTransportError, ProtocolError. The client's own:
// WaitDeadlineExpired (waitForXPath), NoSuchOption (selectByValue).
//
// Portal failures (portal/PortalError.h): PortalTransportError, ReplyError,
// DocumentRefused. Only the DRC-03 run catches any of them; in the GSTR runs
// a month's API calls that fail end the run.
//
// A loop that goes round without getting anywhere for longer than the run's
// policy allows ends with StepStalled (jobs/StallWatch.h), which no step
// catches either.
//
// What no step catches ends the worker thread; its trace goes to standard
// error, and the status line says in words that the run stopped and why
// (whyTheRunStopped).

// One thing a handler does, in table order, after the stop check. It runs
// inside the catch, so it may throw (a pause throws Cancelled) and what it
// throws leaves the loop.
using FailureStep = std::function<void(const RunContext&, const std::exception&)>;

// Prints `prefix` followed by the failure's text.
FailureStep printFailure(std::string prefix = {});
// Prints `text` alone.
FailureStep printText(std::string text);
// Logs `prefix` followed by the failure's text.
FailureStep logFailure(std::string prefix = {});
FailureStep pauseFor(double seconds);
// A step's own reaction (reload the page, look elsewhere next round).
FailureStep also(std::function<void()> action);

enum class AfterFailure {
    Retry,   // the next round
    EndStep, // the loop returns false
    Rethrow, // the failure goes on to the caller
};

struct FailureHandler {
    std::function<bool(const std::exception&)> catches;
    std::vector<FailureStep> steps;
    AfterFailure then = AfterFailure::Retry;
};

namespace detail {
template <class... Failures, class... Steps>
FailureHandler handlerFor(AfterFailure then, Steps&&... steps) {
    static_assert(sizeof...(Failures) > 0);
    static_assert((std::is_base_of_v<std::exception, Failures> && ...),
                  "the table is about failures of the browser and the portal, which are all "
                  "std::exceptions; Cancelled and the like must pass every handler");
    return {[](const std::exception& failure) {
                return ((dynamic_cast<const Failures*>(&failure) != nullptr) || ...);
            },
            {FailureStep(std::forward<Steps>(steps))...},
            then};
}
} // namespace detail

// A row of the table: which failures (any of the listed types, as a catch
// clause would match them), what is done about them, and what comes next.
template <class... Failures, class... Steps> FailureHandler retryOn(Steps&&... steps) {
    return detail::handlerFor<Failures...>(AfterFailure::Retry, std::forward<Steps>(steps)...);
}
template <class... Failures, class... Steps> FailureHandler endStepOn(Steps&&... steps) {
    return detail::handlerFor<Failures...>(AfterFailure::EndStep, std::forward<Steps>(steps)...);
}
template <class... Failures> FailureHandler rethrowOn() {
    return detail::handlerFor<Failures...>(AfterFailure::Rethrow);
}

// What a round that did not fail says: the step is done, or it goes again at
// once (the attempt paces itself where it needs to).
enum class Round { Done, Again };

enum class EachRound {
    StartsAtOnce,
    // The close is checked before every round too: for loops whose rounds
    // need not fail to go again, and so would never reach a handler.
    StartsWithStopCheck,
};

// Runs attempt until it is done. A failure is matched against the table's
// rows in order, the first matching row handling it; a failure no row
// catches goes to the caller untouched, without the stop check, as it would
// past a try without a matching catch. True when the attempt was done, false
// when a row ended the step. Rounds that go on for longer than the policy's
// noProgressLimit throw StepStalled, its words opened by `whatStalled` when
// the step names what it waited for.
bool retryRounds(const RunContext& context, const std::function<Round()>& attempt,
                 const std::vector<FailureHandler>& table,
                 EachRound start = EachRound::StartsAtOnce, std::string whatStalled = {});

// The same for an attempt that returns nothing: done once it returns.
template <class Attempt>
bool retryUntilDone(const RunContext& context, Attempt&& attempt,
                    const std::vector<FailureHandler>& table,
                    EachRound start = EachRound::StartsAtOnce, std::string whatStalled = {}) {
    if constexpr (std::is_void_v<std::invoke_result_t<Attempt&>>) {
        return retryRounds(
            context,
            [&attempt] {
                attempt();
                return Round::Done;
            },
            table, start, std::move(whatStalled));
    } else {
        return retryRounds(context, attempt, table, start, std::move(whatStalled));
    }
}

// One attempt under a table whose rows all end the step or rethrow, for a
// step that goes on whatever came of it. True when the attempt was done,
// false when a row ended it. A row that retries is a mistake of the caller:
// std::logic_error, before the attempt.
bool tryOnce(const RunContext& context, const std::function<void()>& attempt,
             const std::vector<FailureHandler>& table);

} // namespace corvath::jobs
