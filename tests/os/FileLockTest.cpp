// The lock that lets one of two starts fetch a driver while the other waits.

#include "os/FileLock.h"
#include "os/CancelToken.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

using namespace corvath::os;
using namespace std::chrono_literals;

namespace {

TEST(FileLockTest, ASecondHolderWaitsUntilTheFirstLetsGo) {
    corvath::testing::TempDir folder("corvath-lock");
    const auto file = folder.path() / ".lock";
    CancelToken cancel;
    // Held in an optional so that the test can let go of the lock at a chosen moment, before the
    // scope ends.
    std::optional<FileLock> first(FileLock::acquire(file, cancel));
    // Written by the second thread and read by this one, hence atomic.
    std::atomic<bool> taken = false;
    auto second = std::async(std::launch::async, [&] {
        FileLock lock = FileLock::acquire(file, cancel);
        taken = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(taken) << "two holders at once";
    first.reset();
    EXPECT_EQ(second.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(taken);
}

TEST(FileLockTest, ACancelEndsTheWait) {
    corvath::testing::TempDir folder("corvath-lock");
    const auto file = folder.path() / ".lock";
    // The holder has a token of its own, so the cancel below reaches only the waiting call.
    CancelToken holderToken;
    const FileLock held = FileLock::acquire(file, holderToken);
    CancelToken cancel;
    auto waiting = std::async(std::launch::async, [&] { FileLock::acquire(file, cancel); });
    std::this_thread::sleep_for(100ms);
    cancel.cancel();
    // Checked first because get() would block without limit if the cancel had not ended the wait.
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    // The exception thrown in the other thread is kept in the future and thrown again here.
    EXPECT_THROW(waiting.get(), Cancelled);
}

TEST(FileLockTest, AFolderThatCannotHoldTheFileIsAnError) {
    corvath::testing::TempDir folder("corvath-lock");
    CancelToken cancel;
    // The missing parent folder is not created.
    EXPECT_THROW(FileLock::acquire(folder.path() / "missing" / ".lock", cancel), FileLockError);
}

} // namespace
