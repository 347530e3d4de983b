/*
 * Checks that a cancel wakes a pausing thread early, and that the exception it throws passes by
 * handlers for std::exception.
 */
#include "os/CancelToken.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using corvath::os::CancelToken;
using corvath::os::Cancelled;

TEST(CancelToken, APauseWakesAtOnceWhenCancelledFromAnotherThread) {
    CancelToken token;
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        token.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(token.sleep(std::chrono::seconds(30)), Cancelled);
    closer.join();
    // Ten seconds lies well between the 50 ms cancel and the 30 s pause, so a slow machine still
    // passes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(CancelToken, ARetryHandlerCatchingEveryStandardFailureDoesNotCatchCancellation) {
    CancelToken token;
    token.cancel();
    bool swallowed = false;
    try {
        try {
            token.throwIfCancelled();
        } catch (const std::exception&) {
            swallowed = true;
        }
    } catch (const Cancelled&) {
    }
    EXPECT_FALSE(swallowed);
    // Even a pause of no length reports an earlier cancel.
    EXPECT_THROW(token.sleep(std::chrono::milliseconds(0)), Cancelled);
}
