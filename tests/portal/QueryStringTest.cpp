/*
 * Checks the encoding of single values first, then how pairs are joined into a query and attached
 * to a URL.
 */
#include "portal/QueryString.h"

#include <gtest/gtest.h>

using namespace corvath::portal;

TEST(QueryString, FormEncodesNamesAndValues) {
    struct Case {
        std::string text;
        const char* encoded;
    };
    // Encoding works per byte, so one three-byte letter gives three escapes. The explicit length 3
    // keeps the zero byte, at which a plain literal would end.
    const Case cases[] = {
        {"042023", "042023"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a+b"},
        {"a&b=c/d", "a%26b%3Dc%2Fd"},
        {"+%?#", "%2B%25%3F%23"},
        {"01/04/2023", "01%2F04%2F2023"},
        {"\xE0\xA4\x95", "%E0%A4%95"}, // a Devanagari letter, as UTF-8 bytes
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formEncode(c.text), c.encoded) << c.text;
    }
}

TEST(QueryString, KeepsOrderAndLeavesOutParametersWithoutValue) {
    struct Case {
        std::vector<QueryParameter> parameters;
        const char* query;
    };
    // A missing value drops its name, but an empty one keeps it: m with "" gives m=.
    const Case cases[] = {
        {{}, ""},
        {{{"rtn_prd", std::nullopt}}, ""},
        {{{"rtn_prd", std::nullopt}, {"userType", "NT"}}, "userType=NT"},
        {{{"ctin", std::nullopt}, {"rtn_prd", "042023"}, {"sec_name", std::nullopt}},
         "rtn_prd=042023"},
        {{{"docId", "D 1"}, {"arn", "AD&1"}, {"eh", std::nullopt}}, "docId=D+1&arn=AD%261"},
        {{{"z", "1"}, {"a", "2"}, {"m", ""}}, "z=1&a=2&m="}, // listed order, not sorted
    };
    for (const auto& c : cases) {
        EXPECT_EQ(queryString(c.parameters), c.query);
    }
    // When no parameter has a value, the URL stays as it was, without a trailing question mark.
    EXPECT_EQ(withQuery("https://h/p", {{"a", std::nullopt}}), "https://h/p");
    EXPECT_EQ(withQuery("https://h/p", {{"a", "x y"}}), "https://h/p?a=x+y");
}
