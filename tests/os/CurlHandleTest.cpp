// The one libcurl holder: a refused option is an error that names it.

#include "os/CurlHandle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using corvath::os::CurlHandle;
using corvath::os::CurlHeaderList;
using corvath::os::CurlSetupError;

TEST(CurlHandleTest, RefusedOptionThrowsNamingIt) {
    CurlHandle handle;
    struct Case {
        const char* name;
        std::function<void()> setting;
        const char* option;
        CURLcode code;
    };
    // Each call is wrapped in a function so that it runs inside the try block below, not while the
    // table is being built.
    const Case cases[] = {
        {"unknown HTTP version", [&] { handle.set(CURLOPT_HTTP_VERSION, 999L); },
         "CURLOPT_HTTP_VERSION", CURLE_UNSUPPORTED_PROTOCOL},
        {"unknown protocol", [&] { handle.set(CURLOPT_PROTOCOLS_STR, "gopher+nonsense"); },
         "CURLOPT_PROTOCOLS_STR", CURLE_UNSUPPORTED_PROTOCOL},
        {"negative redirect limit", [&] { handle.set(CURLOPT_MAXREDIRS, -2L); },
         "CURLOPT_MAXREDIRS", CURLE_BAD_FUNCTION_ARGUMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.setting();
            ADD_FAILURE() << "libcurl took the setting";
        } catch (const CurlSetupError& error) {
            EXPECT_EQ(error.option(), c.option);
            EXPECT_EQ(error.code(), c.code);
            // The message has to carry the option's name too, since a log may show nothing else of
            // the error.
            EXPECT_NE(std::string(error.what()).find(c.option), std::string::npos) << error.what();
        }
    }
    // A refusal leaves the handle usable.
    EXPECT_NO_THROW(handle.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
}

TEST(CurlHandleTest, AFailedTransferExplainsItself) {
    CurlHandle handle;
    // A missing certificate file is no error at this point; a problem with it can only show during
    // a transfer.
    EXPECT_NO_THROW(handle.trustOnly("/nonexistent/ca.pem"));
    // Nothing listens on the discard port: the connection is refused.
    handle.set(CURLOPT_URL, "https://127.0.0.1:9/");
    handle.set(CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    const CURLcode code = handle.perform();
    EXPECT_NE(code, CURLE_OK);
    EXPECT_FALSE(handle.failureText(code).empty());
    // No HTTP response arrived, so the status stays 0.
    EXPECT_EQ(handle.responseCode(), 0);
}

TEST(CurlHandleTest, HttpsOnlyRefusesPlainHttpBeforeConnecting) {
    CurlHandle handle;
    handle.httpsOnly("", 10L);
    handle.set(CURLOPT_URL, "http://127.0.0.1:9/");
    // Nothing listens on this port, so an attempt to connect would give a connection error. The
    // protocol error shows that the address was turned down before that.
    EXPECT_EQ(handle.perform(), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(handle.responseCode(), 0);
}

TEST(CurlHandleTest, HeaderListKeepsLinesInOrder) {
    // To libcurl "B;" means a header sent with an empty value and "Expect:" one that is left out,
    // so the lines must reach it unchanged.
    CurlHeaderList list({"A: 1", "B;"});
    list.append("Expect:");
    std::vector<std::string> seen;
    for (const curl_slist* item = list.get(); item != nullptr; item = item->next)
        seen.emplace_back(item->data);
    EXPECT_EQ(seen, (std::vector<std::string>{"A: 1", "B;", "Expect:"}));
    // An empty list is a null pointer, which libcurl takes as no custom headers.
    EXPECT_EQ(CurlHeaderList().get(), nullptr);
}
