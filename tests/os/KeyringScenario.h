#pragma once

// How the Linux store's tests use a keyring of their own. GLib keeps a
// process's session bus connection once it has made one, closed or not, and
// libsecret keeps its service on it: a process can meet only one private
// bus. So each scenario runs in a fresh run of the test program (GoogleTest's
// "threadsafe" death test: the program started again for that one test), on
// a bus and keyring of its own, and its failures fail the test.

#include "tests/os/PrivateSecretService.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>

namespace corvath::testing {

// Why no GNOME Keyring can run here (by starting one), or no value.
inline std::optional<std::string> whyNoKeyringRuns() {
    try {
        PrivateSecretService probe(PrivateSecretService::Keyring::Unlocked);
        return std::nullopt;
    } catch (const PrivateSecretService::CannotRun& reason) {
        return std::string("no GNOME Keyring can run here: ") + reason.what();
    }
}

// The child's own report of its failures is silenced, so the scenario's
// failures and any exception are written to its standard error, which the
// death test shows.
inline int runAndReport(const std::function<void()>& scenario) {
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        try {
            scenario();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "exception: " << error.what();
        }
    }
    for (int i = 0; i < failures.size(); ++i) {
        const auto& failure = failures.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", failure.file_name() ? failure.file_name() : "?",
                     failure.line_number(), failure.message());
    }
    return failures.size() == 0 ? 0 : 1;
}

inline void inFreshProcess(const std::function<void()>& scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(runAndReport(scenario)), ::testing::ExitedWithCode(0), "");
}

} // namespace corvath::testing

#define SKIP_WITHOUT_KEYRING()                                                                     \
    if (const auto whyNot = ::corvath::testing::whyNoKeyringRuns())                                \
    GTEST_SKIP() << *whyNot
