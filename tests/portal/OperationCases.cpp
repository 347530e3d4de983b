/*
 * Runs the case tables row by row and compares what the client returned or sent with what the row
 * lists. Replies and queries are checked against the shared portal, whose journal is emptied
 * before each row so that its entries belong to that row alone. POST bodies need the exact bytes,
 * so each of those rows gets a capturing server of its own.
 */
#include "OperationCases.h"

#ifndef _WIN32
#include "CapturingTlsServer.h"
#endif

namespace corvath::portal::testing {

using nlohmann::json;

void OperationCaseTest::expectReplies(std::span<const ReplyCase> cases) {
    const json cookies = sessionCookies();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptReplies(c.path, json::parse(c.replies));
        auto api = apiWith(cookies);
        if (c.result) {
            API::Json result;
            ASSERT_NO_THROW(result = c.call(*api));
            // The stand-in sends scripted bodies with sorted members, so
            // member order is checked on its own.
            EXPECT_EQ(json::parse(result.dump()), json::parse(*c.result));
        } else {
            try {
                c.call(*api);
                ADD_FAILURE() << "no failure";
            } catch (const ReplyError& error) {
                // The failure is dereferenced unchecked, so a row without a result must name one,
                // as fails() does.
                EXPECT_EQ(error.kind(), *c.failure) << error.what();
            }
        }
        // The journal call waits for at least this many entries; the equality then rejects surplus
        // ones too.
        EXPECT_EQ(journal(c.requests).size(), c.requests);
    }
}

void OperationCaseTest::expectQueries(std::span<const QueryCase> cases) {
    auto api = signedInApi();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useScenario(json::object());
        ignoringFailures([&] { c.call(*api); });
        const json entries = journal();
        // Guards the indexing below. A failed assertion returns from the function, so later rows
        // do not run.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].at("method"), "GET");
        EXPECT_EQ(entries[0].at("host"), c.host);
        EXPECT_EQ(entries[0].at("path"), c.path);
        EXPECT_EQ(entries[0].at("has_query"), c.hasQuery);
        EXPECT_EQ(entries[0].at("query"), c.query);
    }
}

#ifndef _WIN32
void OperationCaseTest::expectPostBodies(std::span<const PostCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CapturingTlsServer server("[]");
        // All three hosts are the one server, so these rows do not check which host was chosen.
        PortalHosts h{server.host(), server.host(), server.host(), server.caFile().string()};
        API api(json::array(), h, documentFolder(), printSink(), cancel);
        c.call(api);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests[0];
        EXPECT_EQ(request.substr(0, request.find("\r\n")),
                  std::string("POST ") + c.path + " HTTP/1.1");
        // The body starts after the four characters of the blank line that ends the headers.
        EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), c.body);
    }
}
#endif

} // namespace corvath::portal::testing
