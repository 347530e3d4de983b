#include "portal/ReplyReading.h"
#include "portal/PortalError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvath::portal;

namespace {

std::optional<ReplyError::Kind> refusalOf(const std::string& body) {
    try {
        replies::parseReply(body);
    } catch (const ReplyError& failure) {
        return failure.kind();
    }
    return std::nullopt;
}

std::string nested(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

} // namespace

TEST(JsonReply, RefusesWhatItCannotHoldWithItsOwnErrorOnly) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<ReplyError::Kind> refusal;
    };
    const Case cases[] = {
        {"a page instead of JSON", "<html><body>Access Denied</body></html>",
         ReplyError::Kind::NotJson},
        {"empty body", "", ReplyError::Kind::NotJson},
        // Numbers beyond a double: the parser's out-of-range error, not a
        // parse error, and it must not get past the client.
        {"huge exponent", "{\"n\":1e999}", ReplyError::Kind::NotJson},
        {"huge negative", "[-1e500]", ReplyError::Kind::NotJson},
        {"what the fuzzer found", "[0,18E+446744073709551615]", ReplyError::Kind::NotJson},
        // Beyond 64-bit integers but within a double, and below its smallest
        // value: both read.
        {"beyond uint64", "[18446744073709551616]", std::nullopt},
        {"underflow", "[1E-400]", std::nullopt},
        {"at the depth limit", nested(maxJsonDepth), std::nullopt},
        {"one level too deep", nested(maxJsonDepth + 1), ReplyError::Kind::TooDeep},
        // An escaped quote does not end a string, so the brackets after it
        // are text and do not count.
        {"escaped quote in a string", "[\"\\\"" + std::string(300, '[') + "\"]", std::nullopt},
        // An escaped backslash does end it: what follows is nesting again.
        {"escaped backslash", "[\"\\\\\"," + nested(maxJsonDepth) + "]", ReplyError::Kind::TooDeep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf(c.body), c.refusal) << c.what;
    }
}
