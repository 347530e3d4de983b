#include "os/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvath::os;

namespace {

TEST(AsciiText, TrimsAndFoldsAsciiOnlyAndLeavesEveryOtherByteAlone) {
    const struct {
        std::string text;
        std::string trimmed;
        std::string lower;
        std::string upper;
    } cases[] = {
        {" \t GSTR3b \r\n", "GSTR3b", " \t gstr3b \r\n", " \t GSTR3B \r\n"},
        {"\v\fa b\f\v", "a b", "\v\fa b\f\v", "\v\fA B\f\v"},
        {"", "", "", ""},
        {" \t\r\n\v\f", "", " \t\r\n\v\f", " \t\r\n\v\f"},
        // The letters' neighbours in the ASCII table stay as they are.
        {"@AZ[`az{", "@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
        // UTF-8 "Ä" and a no-break space: none of their bytes is a letter or a
        // blank to these helpers.
        {"\xC3\x84pril\xC2\xA0", "\xC3\x84pril\xC2\xA0", "\xC3\x84pril\xC2\xA0",
         "\xC3\x84PRIL\xC2\xA0"},
        // Latin-1 bytes that a single-byte locale would fold (0xC4 'Ä', 0xE4 'ä')
        // or call a blank (0xA0).
        {"\xA0\xC4\xE4\xA0", "\xA0\xC4\xE4\xA0", "\xA0\xC4\xE4\xA0", "\xA0\xC4\xE4\xA0"},
        {std::string("a\0B", 3), std::string("a\0B", 3), std::string("a\0b", 3),
         std::string("A\0B", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(asciiTrimmed(c.text)), c.trimmed) << c.text;
        EXPECT_EQ(asciiLower(c.text), c.lower) << c.text;
        EXPECT_EQ(asciiUpper(c.text), c.upper) << c.text;
    }
}

} // namespace
