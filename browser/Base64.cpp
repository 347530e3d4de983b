/*
 * Decodes in one pass, shifting six bits per character into an accumulator and taking a byte off
 * whenever eight are waiting. Up to six bits left at the end are dropped without an error.
 */
#include "browser/Base64.h"

#include <stdexcept>

namespace corvath::browser {

std::vector<unsigned char> decodeBase64(std::string_view text) {
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned int accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (const char c : text) {
        int sextet;
        if (c >= 'A' && c <= 'Z')
            sextet = c - 'A';
        else if (c >= 'a' && c <= 'z')
            sextet = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            sextet = c - '0' + 52;
        else if (c == '+')
            sextet = 62;
        else if (c == '/')
            sextet = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == '\n' || c == '\r')
            continue;
        else
            throw std::invalid_argument("not base64 text");
        if (padding)
            throw std::invalid_argument("base64 text continues after its padding");
        // Used bits aren't cleared: they fall off the top of the unsigned value or are masked
        // below.
        accumulator = (accumulator << 6) | static_cast<unsigned int>(sextet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For "TWFu", T and W give 12 bits: 77 ('M') goes out and four bits stay.
            bytes.push_back(static_cast<unsigned char>((accumulator >> bits) & 0xff));
        }
    }
    return bytes;
}

} // namespace corvath::browser
