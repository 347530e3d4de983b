// The catch table of a page step, without a browser: the failures are thrown
// by hand, as the browser layer throws them.
#include "jobs/RetryLoop.h"

#include "browser/BrowserError.h"
#include "jobs/ListPolicy.h"
#include "jobs/RunStopped.h"
#include "jobs/StepStalled.h"
#include "tests/support/RecordingStatus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvath::testing {
namespace {

using namespace jobs;
using Clock = std::chrono::steady_clock;

// The browser error joins its two arguments into one text, so a row that prints this failure shows
// "element click intercepted: covered".
[[noreturn]] void intercepted() {
    throw browser::ClickInterceptedError("element click intercepted", "covered");
}
// Stands for a part of the page that is missing. Its text reads "no such element: none", and its
// type differs from that of intercepted(), so a table can tell the two apart by row.
[[noreturn]] void noSuchElement() {
    throw browser::NoSuchElementError("no such element", "none");
}
void fine() {}

// What one loop needs to run. The context only points at the status and the cancel token beside
// it, so a Bench has to stay where it was made: a copy's context would still report to the first
// one's members.
struct Bench {
    RecordingStatus status;
    CancelToken cancel;
    RunContext context;

    Bench() {
        context.status = &status;
        context.cancel = &cancel;
    }
};

// How the loop ended, in words a case can name.
std::string endingOf(const std::function<bool()>& loop) {
    // Handlers are tried in the order written, so the two named endings stand before
    // std::exception; below it they could be reported as an ordinary "thrown: " failure.
    try {
        // The loop returns true when a round got through and false when a row of the table ended
        // the step.
        return loop() ? "done" : "step ended";
    } catch (const Cancelled&) {
        return "cancelled";
    } catch (const BrowserSessionLost&) {
        return "session lost";
    } catch (const std::exception& failure) {
        return std::string("thrown: ") + failure.what();
    }
}

// One row of the test: a script of rounds, the table that judges their failures, and everything
// the loop should leave behind.
struct Case {
    const char* name;
    // What each round does, in turn.
    std::vector<std::function<void()>> rounds;
    // Order matters here: the first row whose type fits the failure is used, so a row for
    // std::exception belongs after the narrower ones.
    std::vector<FailureHandler> table;
    // Cancels before the loop starts. The first round still runs, because this loop is not asked
    // for a stop check before each round; the close shows only once a failure is being handled.
    bool closedFirst;
    // The complete list of reports, in order. An empty list therefore claims that the loop said
    // nothing, for example when the close came before the row's steps.
    std::vector<std::string> events;
    std::string ending;
};

// Runs each script through retryUntilDone and compares the ending, the reports and the number of
// rounds. In the second case "odd" is no click failure, so it falls to the std::exception row, the
// covered click then takes the first row, and the third round ends the loop as "done".
TEST(RetryLoop, EachFailureGetsItsRowOfTheTable) {
    const std::vector<Case> cases = {
        {"a failure is retried with its text until the step is done",
         {intercepted, intercepted, fine},
         {retryOn<browser::ClickInterceptedError>(printFailure("case 2: "), pauseFor(0)),
          retryOn<std::exception>(printText("not this row"))},
         false,
         {"print: case 2: element click intercepted: covered",
          "print: case 2: element click intercepted: covered"},
         "done"},
        {"the first row that names the failure handles it",
         {[] { throw std::runtime_error("odd"); }, intercepted, fine},
         {retryOn<browser::ClickInterceptedError>(printText("covered")),
          retryOn<std::exception>(printFailure("other: "))},
         false,
         {"print: other: odd", "print: covered"},
         "done"},
        {"a row's steps run in its order",
         {[] { throw std::runtime_error("x"); }, fine},
         {retryOn<std::exception>(printText("1189"), logFailure("error: "), pauseFor(0))},
         false,
         {"print: 1189", "debug: error: x"},
         "done"},
        {"a row may end the step after its steps",
         {noSuchElement, fine},
         {endStepOn<browser::NoSuchElementError, browser::NoSuchOption>(printText("no pop-up")),
          retryOn<std::exception>(printText("not this row"))},
         false,
         {"print: no pop-up"},
         "step ended"},
        {"a row may pass the failure on",
         {[] { throw std::runtime_error("bad form"); }, fine},
         {retryOn<browser::ClickInterceptedError>(), rethrowOn<std::exception>()},
         false,
         {},
         "thrown: bad form"},
        {"a failure no row names passes on without the stop check",
         {noSuchElement, fine},
         {retryOn<browser::ClickInterceptedError>(printText("covered"))},
         true,
         {},
         "thrown: no such element: none"},
        {"after the close the stop check wins over a retry",
         {intercepted, fine},
         {retryOn<browser::ClickInterceptedError>(printText("covered"), pauseFor(1))},
         true,
         {},
         "cancelled"},
        {"after the close the stop check wins over ending the step",
         {noSuchElement, fine},
         {endStepOn<browser::NoSuchElementError>(printText("no pop-up"))},
         true,
         {},
         "cancelled"},
        {"a driver that cannot be reached is never retried",
         {[] { throw browser::DriverTransportError("connection refused"); }, fine},
         {retryOn<std::exception>(printFailure("case 2: "), pauseFor(1))},
         false,
         {},
         "session lost"},
        {"a session the driver forgot is never retried",
         {[] { browser::throwWebDriverError("invalid session id", "session deleted", 404); }, fine},
         {retryOn<std::exception>(printFailure(), pauseFor(1))},
         false,
         {},
         "session lost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each case keeps the reports and the cancelled token of one case out of
        // the next.
        Bench bench;
        if (c.closedFirst)
            bench.cancel.cancel();
        std::size_t round = 0;
        const auto ending = endingOf([&] {
            // Each call takes the next scripted round. The cases that should stop at their first
            // failure still have `fine` behind it, so a wrong retry would show as "done" after two
            // rounds.
            return retryUntilDone(
                bench.context, [&] { c.rounds.at(round++)(); }, c.table);
        });
        EXPECT_EQ(ending, c.ending);
        EXPECT_EQ(bench.status.events(), c.events);
        // A loop that is done has used its whole script, while any other ending here comes from
        // the first round. With {intercepted, intercepted, fine} the count is 3; with
        // {noSuchElement, fine} and a row that ends the step it is 1.
        const std::size_t rounds = c.ending == "done" ? c.rounds.size() : 1;
        EXPECT_EQ(round, rounds);
    }
}

// First the pause has to be taken in full between rounds, then a close from another thread has to
// break into a long one.
TEST(RetryLoop, APauseOfTheTableIsTakenAndTheCloseCutsItShort) {
    Bench bench;
    int round = 0;
    const auto started = Clock::now();
    retryUntilDone(bench.context,
                   [&] {
                       // Rounds 0 and 1 fail and round 2 gets through, so the row pauses twice: 2
                       // x 0.3 s gives the 600 ms checked below.
                       if (round++ < 2)
                           intercepted();
                   },
                   {retryOn<browser::ClickInterceptedError>(pauseFor(0.3))});
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(600));

    // The close must come from a second thread, since this one is held inside the loop's pause
    // when the 200 ms are over.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bench.cancel.cancel();
    });
    const auto closing = Clock::now();
    EXPECT_EQ(endingOf([&] {
                  // Without the cut the loop would sit in this pause for ten minutes, then fail
                  // and pause again, as no round ever succeeds.
                  return retryUntilDone(bench.context, [] { intercepted(); },
                                        {retryOn<std::exception>(pauseFor(600))});
              }),
              "cancelled");
    // The thread uses `bench` by reference and a joinable std::thread may not be destroyed, so it
    // is joined before the test can end.
    closer.join();
    // The bound is far above the 200 ms at which the close comes and far below the 600 s of the
    // pause, so a slow machine does not fail it.
    EXPECT_LT(Clock::now() - closing, std::chrono::seconds(30));
}

TEST(RetryLoop, RoundsThatGoAgainWithoutAFailureStopAtTheCloseWhenAskedTo) {
    Bench bench;
    int rounds = 0;
    // A round may also answer with a Round instead of throwing. Rounds 1 and 2 say Again and round
    // 3 says Done, which counts as true although the table is empty.
    EXPECT_TRUE(retryUntilDone(bench.context,
                               [&] { return ++rounds < 3 ? Round::Again : Round::Done; }, {}));
    EXPECT_EQ(rounds, 3);

    // Nothing fails, so only the check before each round sees the close.
    rounds = 0;
    // Round 1 goes again, round 2 closes and still asks to go again, and the check ahead of round
    // 3 throws Cancelled, so the count stays at 2.
    EXPECT_EQ(endingOf([&] {
                  return retryUntilDone(
                      bench.context,
                      [&] {
                          if (++rounds == 2)
                              bench.cancel.cancel();
                          return Round::Again;
                      },
                      {}, EachRound::StartsWithStopCheck);
              }),
              "cancelled");
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(bench.status.events().empty());
}

// How a loop of a list's client ended that got nowhere: the words of its
// StepStalled.
std::string stalledWords(const std::function<void()>& loop) {
    // Only StepStalled is turned into words. Any other exception leaves this function and fails
    // the test with its own text.
    try {
        loop();
    } catch (const StepStalled& stalled) {
        return stalled.words();
    }
    return "not stalled";
}

// A list's client gives a loop that gets nowhere the list's limit and no more;
// the words name what the loop last met, or what the step waited for. The
// one-client program's loop goes on past that limit until it is done.
TEST(RetryLoop, ALoopThatGetsNowhereEndsAtTheListsLimitButNotTheProgramsOwn) {
    Bench list;
    ListPolicy::Bounds bounds;
    bounds.noProgressLimit = std::chrono::seconds(2);
    const ListPolicy twoSeconds(bounds);
    list.context.policy = twoSeconds;
    // Each failed round waits 0.2 s, so about ten rounds fit into the limit of 2 seconds before
    // the loop gives up.
    const std::vector<FailureHandler> again = {retryOn<std::exception>(pauseFor(0.2))};
    EXPECT_EQ(stalledWords([&] {
                  retryUntilDone(
                      list.context, [] { noSuchElement(); }, again);
              }),
              "no progress for 2 seconds; the last failure: the portal's page looks different "
              "from what the program knows: a part of it was not found");
    // The last argument says what the step waited for and takes the place of "no progress for 2
    // seconds"; the last failure is still added after it.
    EXPECT_EQ(stalledWords([&] {
                  retryUntilDone(
                      list.context, [] { noSuchElement(); }, again, EachRound::StartsAtOnce,
                      "no captcha picture came");
              }),
              "no captcha picture came; the last failure: the portal's page looks different from "
              "what the program knows: a part of it was not found");
    // No round throws here, so there is no last failure to name and the words speak of the state
    // never reached. The round pauses by itself, because no row of a table does it.
    EXPECT_EQ(stalledWords([&] {
                  retryUntilDone(list.context,
                                 [&] {
                                     list.context.pause(0.2);
                                     return Round::Again;
                                 },
                                 {});
              }),
              "no progress for 2 seconds; the page never reached the state the step waits for");

    // This context is given no policy. Its rounds fail for 3 seconds, past the 2 that ended the
    // loops above, and the loop still returns true once a round gets through.
    Bench program;
    const auto started = Clock::now();
    EXPECT_TRUE(retryUntilDone(
        program.context,
        [&] {
            if (Clock::now() - started < std::chrono::seconds(3))
                noSuchElement();
        },
        again));
}

// tryOnce shares the rows of the loop but runs the step a single time: false means a row ended it
// after a failure, true that nothing failed.
TEST(RetryLoop, AStepTriedOnceGoesOnAfterItsRowAndRefusesARowThatRetries) {
    Bench bench;
    int tries = 0;
    EXPECT_FALSE(tryOnce(bench.context,
                         [&] {
                             ++tries;
                             intercepted();
                         },
                         {endStepOn<browser::ClickInterceptedError>(printText("go on"))}));
    EXPECT_TRUE(tryOnce(bench.context, [&] { ++tries; }, {endStepOn<std::exception>()}));
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(bench.status.events(), std::vector<std::string>{"print: go on"});

    // A row that retries cannot be honoured by a single try, so the table is refused with
    // std::logic_error before the step runs; `tries` staying at 2 shows that.
    EXPECT_THROW(tryOnce(bench.context, [&] { ++tries; }, {retryOn<std::exception>()}),
                 std::logic_error);
    EXPECT_EQ(tries, 2);
}

} // namespace
} // namespace corvath::testing
