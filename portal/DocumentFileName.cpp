/*
 * Tests a document id against the rules for a file name and answers with the first rule it breaks,
 * or nothing when it passes; the order of the tests decides only which reason is given, except
 * that the empty id must be caught before its last character is read.
 */
#include "portal/DocumentFileName.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace corvath::portal {

namespace {

// ".<id>.pdf.part-XXXXXXXX" must stay within the 255 bytes a file name may
// have on the common file systems.
constexpr std::size_t longestId = 200;

std::string upperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// Windows opens a device for these names, with or without an extension.
bool isDeviceName(std::string_view id) {
    static constexpr std::array<std::string_view, 22> devices = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    // Only the part before the first dot counts, and case does not: "con.tar.gz" gives "CON" and
    // is refused, "console" gives "CONSOLE" and passes.
    const std::string stem = upperCase(id.substr(0, id.find('.')));
    return std::find(devices.begin(), devices.end(), stem) != devices.end();
}

} // namespace

std::optional<std::string> unusableFileNameReason(std::string_view id) {
    if (id.empty()) {
        return "the id is empty";
    }
    if (id == "." || id == "..") {
        return "the id names a folder";
    }
    for (const char c : id) {
        if (c == '/' || c == '\\') {
            return "the id holds a path separator";
        }
        if (c == ':') {
            return "the id holds a colon";
        }
        // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is
        // signed and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "the id holds a control character";
        }
        if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
            return "the id holds a character Windows does not allow in a file name";
        }
    }
    if (id.back() == '.' || id.back() == ' ') {
        return "the id ends in a dot or a blank";
    }
    if (isDeviceName(id)) {
        return "the id is a device name on Windows";
    }
    // Bytes are counted, not characters. At 200 the temporary name has 1 + 200 + 4 + 14 = 219.
    if (id.size() > longestId) {
        return "the id is too long for a file name";
    }
    return std::nullopt;
}

} // namespace corvath::portal
