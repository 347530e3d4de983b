// Scripted replies: each fault a test can ask for really happens on the wire.

#include "tests/localportal/SignedInPortalTest.h"

#include <chrono>

namespace corvath::testing {
namespace {

// Used both as the key of the script and as the path to fetch, so the two cannot drift apart.
// Scripts match on the path without its query: fetch() adds one and still gets the scripted reply.
const char* const scriptedPath = "/returns/auth/api/rolestatus";

// Tests call script() to set the replies for one path and then fetch() once for each reply they
// want to see.
class FaultInjectionTest : public SignedInPortalTest {
  protected:
    // Takes an array of reply objects, used in order, one for each request. It replaces the whole
    // scenario by the default one plus this script, so an earlier script is gone and counting
    // starts again at the first reply.
    void script(const nlohmann::json& replies) {
        auto scenario = LocalPortalProcess::defaultScenario();
        scenario["replies"] = {{scriptedPath, replies}};
        portal.setScenario(scenario);
    }
    // With decode false the body is what came over the wire, still compressed if the server
    // compressed it; with true it is decoded.
    HttpReply fetch(bool decode = false) {
        auto options = signedIn();
        // Sent in both modes, so the server gets the same offer whether or not the client decodes.
        options.headers.push_back("Accept-Encoding: gzip, deflate, br");
        options.decode = decode;
        return client.get(returns(std::string(scriptedPath) + "?rtn_prd=042023"), options);
    }
};

TEST_F(FaultInjectionTest, BodyStatusAndRawText) {
    // "raw" is sent as it stands, while "body" is serialized as JSON. The second reply names no
    // status and so gets 200.
    script({{{"status", 503}, {"raw", "<html>Service Unavailable</html>"}},
            {{"body", {{"status", 1}, {"data", {{"user", {1, 2}}}}}}}});
    auto reply = fetch();
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "<html>Service Unavailable</html>");
    // With exceptions turned off, parse() reports bad input as a discarded value in place of
    // throwing.
    EXPECT_TRUE(nlohmann::json::parse(reply.body, nullptr, false).is_discarded());

    reply = fetch();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(reply.body)["data"]["user"], nlohmann::json({1, 2}));
}

TEST_F(FaultInjectionTest, RepliesAdvanceAndTheLastOneSticksUntilTheScenarioChanges) {
    script({{{"body", "first"}}, {{"body", "second"}}});
    // A string given as "body" is serialized too, hence the quotes around it.
    EXPECT_EQ(fetch().body, "\"first\"");
    EXPECT_EQ(fetch().body, "\"second\"");
    // The script has two replies, so the third request gets the second one again.
    EXPECT_EQ(fetch().body, "\"second\"");
    // Setting the very same script again still starts it from the first reply.
    script({{{"body", "first"}}, {{"body", "second"}}});
    EXPECT_EQ(fetch().body, "\"first\"");
    // Without a script the built-in reply is back (compressed by the server
    // as the client allows, so decoded here).
    portal.setScenario(LocalPortalProcess::defaultScenario());
    EXPECT_EQ(nlohmann::json::parse(fetch(true).body)["status"], 1);
}

TEST_F(FaultInjectionTest, EncodedBodiesAreCompressedOnceAndDecodeToTheBody) {
    // 4000 equal characters shrink to a few bytes, so the limit of 200 below clearly tells a
    // compressed body from a plain one.
    const nlohmann::json body = {{"status", 1}, {"data", {{"text", std::string(4000, 'x')}}}};
    for (const std::string encoding : {"gzip", "br"}) {
        script({{{"body", body}, {"encoding", encoding}}});
        const auto raw = fetch(false);
        EXPECT_EQ(raw.header("Content-Encoding"), encoding);
        // The length counts the compressed bytes sent, not the size of the JSON.
        EXPECT_EQ(raw.header("Content-Length"), std::to_string(raw.body.size()));
        EXPECT_LT(raw.body.size(), 200u) << encoding << ": not compressed";
        if (encoding == "gzip") {
            // A gzip stream starts with these two bytes.
            EXPECT_EQ(raw.body.substr(0, 2), "\x1f\x8b");
        }
        // The single scripted reply sticks, so this second request gets the same body. Had it been
        // compressed twice, one decoding would leave bytes that do not parse.
        const auto decoded = fetch(true);
        ASSERT_EQ(decoded.code, CURLE_OK) << encoding << ": " << curl_easy_strerror(decoded.code);
        EXPECT_EQ(nlohmann::json::parse(decoded.body), body) << encoding;
    }
}

TEST_F(FaultInjectionTest, DropAfterAnnouncesTheWholeBodyAndBreaksIt) {
    const std::string text(1000, 'a');
    // The empty entry is the round without compression; the reply then has no "encoding" key at
    // all.
    for (const std::string encoding : {"", "gzip"}) {
        nlohmann::json reply = {{"raw", text}, {"drop_after", 10}};
        if (!encoding.empty()) {
            reply["encoding"] = encoding;
        }
        script({reply});
        const auto broken = fetch(!encoding.empty());
        // Which error a broken gzip body gives is left open here; only the plain round below names
        // the code. There, 1000 bytes are announced and 10 arrive.
        EXPECT_NE(broken.code, CURLE_OK) << encoding << ": the client must see a broken body";
        EXPECT_EQ(broken.status, 200);
        if (encoding.empty()) {
            EXPECT_EQ(broken.code, CURLE_PARTIAL_FILE);
            EXPECT_EQ(broken.header("Content-Length"), "1000");
            EXPECT_EQ(broken.body, text.substr(0, 10));
        }
        // The portal itself carries on.
        EXPECT_EQ(fetch().code, CURLE_PARTIAL_FILE);
    }
}

TEST_F(FaultInjectionTest, RedirectGoesToThePathOnTheSameHost) {
    script({{{"redirect_to", "/returns/auth/api/dropdown"}}});
    // The client does not follow redirects unless told to, so the 302 itself can be checked.
    // Location holds a path without a host.
    const auto plain = fetch();
    EXPECT_EQ(plain.status, 302);
    EXPECT_EQ(plain.header("Location"), "/returns/auth/api/dropdown");

    auto options = signedIn();
    options.followRedirects = true;
    const auto followed =
        client.get(returns(std::string(scriptedPath) + "?rtn_prd=042023"), options);
    EXPECT_EQ(followed.status, 200);
    EXPECT_TRUE(nlohmann::json::parse(followed.body)["data"].contains("Years"));
    const auto journal = portal.journal();
    // The journal's last entry is the redirect's target, which shows that the second request
    // really reached the portal.
    EXPECT_EQ(journal.back()["path"], "/returns/auth/api/dropdown");
}

TEST_F(FaultInjectionTest, DelayHoldsTheReplyBack) {
    script({{{"delay_ms", 400}, {"body", "late"}}});
    // The steady clock is not moved by changes to the system time. Only a lower limit is checked,
    // so a slow machine cannot fail the test.
    const auto start = std::chrono::steady_clock::now();
    const auto reply = fetch();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(reply.body, "\"late\"");
}

TEST_F(FaultInjectionTest, ScriptedAndRefusedPostsKeepTheConnectionUsable) {
    auto scenario = LocalPortalProcess::defaultScenario();
    scenario["replies"] = {{"/litserv/auth/api/case/search", {{{"raw", "not json"}}}},
                           {"/no/such/api", {{{"status", 202}, {"body", "posted"}}}}};
    portal.setScenario(scenario);
    // Starts the count from zero, so that the journal size below covers just the requests of this
    // test.
    portal.clearJournal();
    const std::string body = R"({"caseTypeCd":"ADJVP"})";
    // The body of a request answered early must still be read off the
    // connection, or the next request on it would be garbage.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(client.post(services("/litserv/auth/api/case/search"), body, signedIn()).body,
                  "not json");
        // An empty options object means no session. The API path is refused with 401 although it
        // has a script, while /no/such/api answers its script without one.
        EXPECT_EQ(client.post(services("/litserv/auth/api/case/search"), body, {}).status, 401);
        EXPECT_EQ(client.post(services("/no/such/api"), body, {}).status, 202);
        EXPECT_EQ(client.post(services("/unscripted"), body, {}).status, 404);
        EXPECT_EQ(
            client.get(services("/downloadhb/download/new?docId=DRC0300451287&arn=x"), signedIn())
                .status,
            404);
    }
    // One handshake for all ten requests, five in each of two rounds, proves that the connection
    // was kept and reused.
    EXPECT_EQ(portal.handshakes()["services"], 1);
    const auto journal = portal.journal();
    ASSERT_EQ(journal.size(), 10u);
    EXPECT_EQ(journal[0]["body"], body);
    // Index 2 is the third request, so the refused one before it was recorded as well.
    EXPECT_EQ(journal[2]["path"], "/no/such/api");
}

TEST_F(FaultInjectionTest, ScriptsNeedASessionOnApiPathsButWorkOnAnyPath) {
    script({{{"body", "scripted"}}});
    const auto refused = client.get(returns(std::string(scriptedPath) + "?rtn_prd=042023"));
    EXPECT_EQ(refused.status, 401);

    auto scenario = LocalPortalProcess::defaultScenario();
    scenario["replies"] = {{"/no/such/page", {{"status", 418}, {"raw", "teapot"}}}};
    portal.setScenario(scenario);
    // The script names no host, and the path is not an API path, so it answers on the gstr2b host
    // without a session.
    const auto reply = client.get(gstr2b("/no/such/page"));
    EXPECT_EQ(reply.status, 418);
    EXPECT_EQ(reply.body, "teapot");
}

TEST_F(FaultInjectionTest, ADocumentAnswersItsScriptedReplyWithStatus200AfterItsHashCheck) {
    // The replies a program can mistake for the document: each on its own
    // document, whatever the order the documents are asked for.
    struct Fault {
        const char* id;
        nlohmann::json reply;
        const char* contentType;
        std::string body;
    };
    const std::string page = "<!DOCTYPE html>\n<html><body>Session expired</body></html>";
    // nlohmann::json keeps object keys sorted, so dump() gives a fixed text that can be compared
    // byte for byte with the reply.
    const nlohmann::json envelope = {{"status", 0},
                                     {"error", {{"errorCode", "DWN5001"}, {"message", "Busy"}}}};
    // The kind of reply sets the content type: "body" is served as JSON and "raw" as HTML, even
    // when it is empty. The ids are asked for as E3, E1, E2, while the case lists GOOD and HASHED
    // before them.
    const Fault faults[] = {
        {"E3", {{"body", envelope}}, "application/json", envelope.dump()},
        {"E1", {{"raw", ""}}, "text/html; charset=utf-8", ""},
        {"E2", {{"raw", page}}, "text/html; charset=utf-8", page},
    };
    nlohmann::json documents = {
        {{"id", "GOOD"}, {"docName", "good.pdf"}, {"hash", nullptr}, {"text", "%PDF-1.4 good"}},
        {{"id", "HASHED"}, {"hash", "H1"}, {"reply", {{"raw", ""}}}}};
    for (const auto& fault : faults) {
        // The null hash lets these documents be fetched without eh, so the scripted reply is
        // reached directly.
        documents.push_back({{"id", fault.id}, {"hash", nullptr}, {"reply", fault.reply}});
    }
    auto scenario = LocalPortalProcess::defaultScenario();
    scenario["drc03"] = {
        {"cases", {{{"date", "01/05/2023"}, {"arn", "AD1"}, {"documents", documents}}}}};
    portal.setScenario(scenario);
    const auto download = [&](const std::string& query) {
        return client.get(services("/downloadhb/download/new?" + query), signedIn());
    };

    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.id);
        const auto reply = download(std::string("docId=") + fault.id + "&arn=AD1");
        EXPECT_EQ(reply.code, CURLE_OK);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("Content-Type"), fault.contentType);
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(fault.body.size()));
        EXPECT_EQ(reply.body, fault.body);
        // A scripted reply carries no file name header, unlike what a client might expect of a
        // download; status 200 alone does not prove that a document came.
        EXPECT_EQ(reply.header("Content-Disposition"), "");
    }
    const auto good = download("docId=GOOD&arn=AD1");
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.body, "%PDF-1.4 good");
    // A wrong link is refused as before; the scripted reply comes only after.
    EXPECT_EQ(download("docId=HASHED&arn=AD1&eh=wrong").status, 403);
    EXPECT_EQ(download("docId=HASHED&arn=AD1&eh=H1").status, 200);
    // E1 exists only under AD1. The case is checked before the script, so another arn gives 404
    // and not the scripted reply.
    EXPECT_EQ(download("docId=E1&arn=AD2").status, 404);
}

} // namespace
} // namespace corvath::testing
