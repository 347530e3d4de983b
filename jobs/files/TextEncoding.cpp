/*
 * Turns file bytes of uncertain encoding into UTF-8. textFileAsUtf8 strips the byte-order mark,
 * keeps what validates and hands the rest to windows1252ToUtf8, which maps each byte to one code
 * point and encodes it through appendUtf8. withValidUtf8 instead repairs text piece by piece,
 * asking wellFormedLength at each position. The functions share no state beyond constant tables,
 * so they can be called in any order.
 */
#include "jobs/files/TextEncoding.h"

#include "os/Utf8Path.h"

#include <array>
#include <cstdint>

namespace corvath::jobs {

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five codes it
// leaves unassigned map to the C1 controls of the same value, as Windows'
// own conversion does.
constexpr std::array<char32_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Splits the code point into six-bit groups behind a lead byte. U+20AC takes the three-byte
// branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, so E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    const auto put = [&](std::uint32_t value) { out += static_cast<char>(value); };
    const auto value = static_cast<std::uint32_t>(code);
    if (value < 0x80) {
        put(value);
    } else if (value < 0x800) {
        put(0xC0 | (value >> 6));
        put(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        put(0xE0 | (value >> 12));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    } else {
        put(0xF0 | (value >> 18));
        put(0x80 | ((value >> 12) & 0x3F));
        put(0x80 | ((value >> 6) & 0x3F));
        put(0x80 | (value & 0x3F));
    }
}

// The length the lead byte at `at` announces, when the bytes there form a
// well-formed sequence of that length; 0 otherwise.
std::size_t wellFormedLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead < 0x80)
        length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A stray continuation byte or an impossible lead leaves 0, and a sequence cut off by the end
    // of the text counts as broken too.
    if (length == 0 || at + length > text.size())
        return 0;
    // The lead byte settles only the length; the continuation bytes still have to be checked.
    return os::isValidUtf8(text.substr(at, length)) ? length : 0;
}

} // namespace

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F)
            appendUtf8(out, windows1252High[byte - 0x80]);
        else
            appendUtf8(out, byte);
    }
    return out;
}

std::string textFileAsUtf8(std::string_view bytes) {
    // This comes before the check, so the mark is also gone when the rest falls back to
    // Windows-1252.
    if (bytes.starts_with(utf8ByteOrderMark))
        bytes.remove_prefix(utf8ByteOrderMark.size());
    if (os::isValidUtf8(bytes))
        return std::string(bytes);
    return windows1252ToUtf8(bytes);
}

std::string withValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = wellFormedLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Stepping one byte, not the announced length, keeps good text after a broken lead: E2
            // 41 gives U+FFFD and then "A".
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace corvath::jobs
