// Replies the client must refuse cleanly instead of crashing or taking
// hundreds of megabytes: too deep, too large; and error texts that stay short
// whatever the reply holds.

#include "CapturingTlsServer.h"
#include "OperationCases.h"

#include "portal/PortalError.h"

#include <functional>
#include <string>

using namespace corvath::portal;
using namespace corvath::portal::testing;
using nlohmann::json;

namespace {

class ReplyLimits : public PortalTest {
  protected:
    // The failure of `call` against a server that answers every request
    // with `body`.
    std::optional<ReplyError> failureFor(const std::string& body,
                                         const std::function<void(API&)>& call) {
        CapturingTlsServer server(body);
        PortalHosts h{server.host(), server.host(), server.host(), server.caFile().string()};
        API api(json::array(), h, documentFolder(), printSink(), cancel);
        try {
            call(api);
        } catch (const ReplyError& failure) {
            return failure;
        }
        return std::nullopt;
    }
};

std::string nested(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST_F(ReplyLimits, ADeeplyNestedReplyIsACleanFailureForEveryReadingPath) {
    // 175 KB of brackets, as the reply that overflowed the stack.
    const std::string deep = "{\"status\":1,\"data\":" + nested(90000) + "}";
    const std::vector<std::pair<const char*, std::function<void(API&)>>> calls{
        {"whole reply", [](API& a) { a.getUserDetails(); }},
        {"member read", [](API& a) { a.getRoleStatus("042023"); }},
        {"post", [](API& a) { a.getDRC3_CaseSearch("01/04/2023", "30/06/2023"); }},
        {"invoices", [](API& a) { further(a).getInvoices("042023", "C", "B2B", "S", "I", 0); }},
    };
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        const auto failure = failureFor(deep, call);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), ReplyError::Kind::TooDeep);
        EXPECT_LE(failure->bodyExcerpt().size(), 210u);
    }
}

TEST_F(ReplyLimits, NestingUpToTheLimitIsRead) {
    // Brackets inside strings do not count as nesting.
    const std::string body = "{\"status\":1,\"data\":{\"user\":" + nested(maxJsonDepth - 2) +
                             "},\"note\":\"" + std::string(500, '[') + "\"}";
    CapturingTlsServer server(body);
    PortalHosts h{server.host(), server.host(), server.host(), server.caFile().string()};
    API api(json::array(), h, documentFolder(), printSink(), cancel);
    EXPECT_TRUE(api.getRoleStatus("042023").is_array());
}

TEST_F(ReplyLimits, AReplyLargerThanTheLimitEndsTheTransfer) {
    const std::string huge =
        "{\"status\":1,\"data\":\"" + std::string(maxJsonReplyBytes + 1024, 'x') + "\"}";
    const auto failure = failureFor(huge, [](API& a) { a.getUserDetails(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), ReplyError::Kind::TooLarge);
    EXPECT_LE(std::string(failure->what()).size(), 300u);
    EXPECT_LE(failure->bodyExcerpt().size(), 210u);
}

TEST_F(ReplyLimits, AMissingMemberNamesOnlyAShortStartOfTheReply) {
    // Wide (a long list) and deep (up to the limit) replies without `data`.
    const std::string wide = "{\"status\":1,\"other\":[\"" + std::string(200000, 'a') + "\"," + [] {
        std::string items;
        for (int i = 0; i < 100000; ++i)
            items += std::to_string(i) + ",";
        return items;
    }() + "0]}";
    const std::string deep = "{\"status\":1,\"other\":" + nested(maxJsonDepth - 1, "7") + "}";
    for (const std::string& body : {wide, deep}) {
        const auto failure = failureFor(body, [](API& a) { a.getRoleStatus("042023"); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), ReplyError::Kind::MissingMember);
        EXPECT_LE(failure->bodyExcerpt().size(), 210u);
        EXPECT_EQ(failure->bodyExcerpt().rfind("{\"status\":1,\"other\":[", 0), 0u)
            << failure->bodyExcerpt();
    }
}

TEST_F(ReplyLimits, ANumberNoDoubleHoldsIsAReplyThatIsNotJson) {
    // Well-formed JSON, but the parser cannot hold it and used to throw its
    // own out-of-range error past every caller.
    const std::string body = "{\"status\":1,\"data\":{\"gstin\":\"X\",\"n\":1e999}}";
    const auto failure = failureFor(body, [](API& a) { a.getUserDetails(); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), ReplyError::Kind::NotJson);

    // The invoices read treats any reply it cannot read as a lapsed session.
    CapturingTlsServer server(body);
    PortalHosts h{server.host(), server.host(), server.host(), server.caFile().string()};
    API api(json::array(), h, documentFolder(), printSink(), cancel);
    EXPECT_EQ(further(api).getInvoices("042023"),
              API::Json::parse(R"({"status":0,"errorCode":"loginIssue"})"));
}

} // namespace
