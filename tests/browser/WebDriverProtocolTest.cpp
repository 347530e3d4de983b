// How replies of a WebDriver server become values or typed failures, and how
// the connection talks to the server, checked against a local stand-in server.

#include "LocalWebServer.h"
#include "browser/BrowserError.h"
#include "browser/DriverConnection.h"
#include "os/LoopbackPort.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace corvath::browser;
using namespace corvath::testing;

namespace {

using Kind = WebDriverError::Kind;

TEST(WebDriverErrorTest, TheW3CCodeAloneDecidesTheKindAndClass) {
    struct Case {
        const char* code;
        long status;
        Kind kind;
    };
    const Case cases[] = {
        {"no such element", 404, Kind::NoSuchElement},
        {"element click intercepted", 400, Kind::ClickIntercepted},
        {"element not interactable", 400, Kind::NotInteractable},
        {"stale element reference", 404, Kind::StaleElement},
        {"timeout", 500, Kind::Timeout},
        {"session not created", 500, Kind::Other},
        {"no such element", 500, Kind::NoSuchElement}, // the status does not matter
        {"No Such Element", 404, Kind::Other},         // codes are exact
        {"script timeout", 500, Kind::Other},
        {"", 500, Kind::Other},
    };
    // Each row is checked twice, once through the mapping alone and once through the exception
    // thrown. The handler that catches it compares its own kind with the expected one, so a code
    // that ends in the wrong class fails there. The handlers of the specific classes must stand
    // before the WebDriverError one, since the first match wins and the base would take them all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(errorKindFor(c.code), c.kind);
        try {
            throwWebDriverError(c.code, "detail", c.status);
        } catch (const NoSuchElementError& e) {
            EXPECT_EQ(c.kind, Kind::NoSuchElement);
            EXPECT_EQ(e.kind(), c.kind);
        } catch (const ClickInterceptedError&) {
            EXPECT_EQ(c.kind, Kind::ClickIntercepted);
        } catch (const NotInteractableError&) {
            EXPECT_EQ(c.kind, Kind::NotInteractable);
        } catch (const StaleElementError&) {
            EXPECT_EQ(c.kind, Kind::StaleElement);
        } catch (const TimeoutError&) {
            EXPECT_EQ(c.kind, Kind::Timeout);
        } catch (const WebDriverError& e) {
            // The codes without a class of their own arrive here, and the exception still carries
            // the exact code and status for the report.
            EXPECT_EQ(c.kind, Kind::Other);
            EXPECT_EQ(e.kind(), Kind::Other);
            EXPECT_EQ(e.error(), c.code);
            EXPECT_EQ(e.httpStatus(), c.status);
        }
    }
}

TEST(DriverReplyTest, ValuesAndFailures) {
    // A null value is a valid reply, the usual one for commands that return nothing, and must not
    // be taken for a missing value.
    EXPECT_EQ(parseDriverReply(200, R"({"value":null})"), nullptr);
    EXPECT_EQ(parseDriverReply(200, R"({"value":{"a":[1,2]}})"),
              nlohmann::json::parse(R"({"a":[1,2]})"));
    EXPECT_THROW(parseDriverReply(404, R"({"value":{"error":"no such element","message":"m"}})"),
                 NoSuchElementError);

    // Not a WebDriver reply: kept raw for the report.
    const char* malformed[][2] = {
        {"200", "<html>proxy error</html>"},
        {"200", R"({"status":0})"},
        {"200", "[1,2]"},
        {"500", R"({"value":{"message":"no error code"}})"},
        {"500", R"({"value":"text"})"},
        {"502", ""},
    };
    // An object without "value", a reply that is no object and an error status without an error
    // code all count as malformed. The status is kept as text because it shares a const char*
    // array with the body.
    for (const auto& [status, body] : malformed) {
        SCOPED_TRACE(body);
        try {
            parseDriverReply(std::stol(status), body);
            ADD_FAILURE() << "accepted";
        } catch (const ProtocolError& e) {
            EXPECT_EQ(e.rawBody(), body);
        }
    }
}

// A stand-in WebDriver server that records how it was spoken to.
class RecordingDriver {
  public:
    RecordingDriver() {
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's own threads, so what they record is guarded by the
            // mutex; tests take the same lock to read it.
            std::lock_guard lock(mutex_);
            // Each open TCP connection has its own client port, so the size of this set tells how
            // many connections were used.
            ports_.insert(req.remote_port);
            expectHeaders_ += req.has_header("Expect") ? 1 : 0;
            contentTypes_.insert(req.get_header_value("Content-Type"));
            methods_.push_back(req.method);
            if (req.path == "/session/s/broken") {
                res.status = 500;
                res.set_content("Internal Server Error", "text/plain");
            } else {
                // Sending back the size of the body lets the test see that all of it arrived.
                res.set_content(nlohmann::json{{"value", {{"size", req.body.size()}}}}.dump(),
                                "application/json");
            }
        };
        web_.server().Get(".*", record);
        web_.server().Post(".*", record);
        web_.server().Delete(".*", record);
        web_.start();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(web_.port()); }

    std::mutex mutex_;
    std::set<int> ports_;
    int expectHeaders_ = 0;
    std::set<std::string> contentTypes_;
    std::vector<std::string> methods_;

  private:
    // Declared last so that it is destroyed first: the server has stopped and its thread is joined
    // before the mutex and the sets that the handlers write to go away.
    LocalWebServer web_;
};

TEST(DriverConnectionTest, OneKeepAliveConnectionForAllCommands) {
    RecordingDriver driver;
    DriverConnection connection(driver.url());
    // 2 << 20 is 2,097,152 bytes, twice that limit, so the header would show up below if the
    // connection did not suppress it.
    const std::string big(2 << 20, 'x'); // curl sends "Expect: 100-continue" above 1 MiB
    // The expected size is that of the same JSON dumped here, which includes the key, quotes and
    // braces around the text.
    EXPECT_EQ(connection.post("/session/s/value", {{"text", big}})["size"].get<size_t>(),
              nlohmann::json({{"text", big}}).dump().size());
    connection.get("/session/s/url");
    connection.remove("/session/s/actions");
    connection.post("/session/s/url", {{"url", "x"}});

    std::lock_guard lock(driver.mutex_);
    EXPECT_EQ(driver.ports_.size(), 1u) << "a new connection was opened";
    EXPECT_EQ(driver.expectHeaders_, 0);
    EXPECT_EQ(driver.methods_, (std::vector<std::string>{"POST", "GET", "DELETE", "POST"}));
    // A request without the header would add an empty text to the set, so this also requires the
    // header on the GET and the DELETE.
    EXPECT_EQ(driver.contentTypes_, std::set<std::string>{"application/json"});
}

TEST(DriverConnectionTest, TransportAndProtocolFailuresAreKeptApart) {
    RecordingDriver driver;
    DriverConnection connection(driver.url());
    try {
        // An answer did come, though not in WebDriver form, so this is a protocol failure and not
        // a transport one.
        connection.get("/session/s/broken");
        ADD_FAILURE() << "accepted";
    } catch (const ProtocolError& e) {
        EXPECT_EQ(e.rawBody(), "Internal Server Error");
    }
    // The connection stays usable after a malformed reply.
    EXPECT_NO_THROW(connection.get("/session/s/url"));

    // Nothing listens on a port that was just found free, so the connection is refused and there
    // is no reply to parse.
    const unsigned short closedPort = corvath::os::findFreeLoopbackPort();
    DriverConnection nowhere("http://127.0.0.1:" + std::to_string(closedPort));
    EXPECT_THROW(nowhere.get("/status"), DriverTransportError);
}

} // namespace
