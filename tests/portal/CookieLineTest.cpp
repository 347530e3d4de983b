#include "portal/CookieLine.h"

#include <gtest/gtest.h>

#include <stdexcept>

using corvath::portal::cookieLine;
using nlohmann::json;

TEST(CookieLine, JoinsRecordsInListOrderWithTrailingSemicolonKept) {
    struct Case {
        const char* records;
        const char* line;
    };
    const Case cases[] = {
        {R"([])", ""},
        {R"([{"name":"a","value":"1"}])", "a=1;"},
        {R"([{"name":"a","value":"1"},{"name":"b","value":"2"}])", "a=1; b=2;"},
        // Other members of a WebDriver cookie are ignored.
        {R"([{"name":"b","value":"2","domain":".gst.gov.in","path":"/","secure":true},
             {"name":"a","value":"1","httpOnly":true,"expiry":1700000000}])",
         "b=2; a=1;"},
        // Names and values go out as they are, without quoting or encoding.
        {R"([{"name":"TS01","value":"a b=\"c\"%2F"}])", "TS01=a b=\"c\"%2F;"},
        // Only the ends of the whole line are trimmed.
        {R"([{"name":" x","value":"1 "},{"name":"y","value":" "}])", "x=1 ; y= ;"},
        {R"([{"name":"","value":""}])", "=;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cookieLine(json::parse(c.records)), c.line) << c.records;
    }
}

TEST(CookieLine, RefusesRecordsItCannotSendWithoutNamingTheValue) {
    const char* refused[] = {
        R"({"name":"a","value":"1"})",                         // not a list
        R"([{"name":"a"}])",                                   // no value
        R"([{"value":"1"}])",                                  // no name
        R"([{"name":"a","value":1}])",                         // value not text
        R"(["a=1"])",                                          // record not an object
        R"([{"name":"a","value":"s3cret\r\nX-Injected: 1"}])", // would end the header line
        R"([{"name":"a\n","value":"1"}])",
    };
    for (const char* records : refused) {
        try {
            cookieLine(json::parse(records));
            ADD_FAILURE() << "accepted " << records;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
        }
    }
}
