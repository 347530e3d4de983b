/*
 * Converts between paths and UTF-8 text, and makes any path printable for messages. One strict
 * decoder step, sequenceLength, serves both the validity check and the escaping. utf8Path refuses
 * a path it cannot convert exactly, whereas printablePath replaces the troublesome bytes and so
 * also serves the error that utf8Path throws.
 */
#include "os/Utf8Path.h"

#include <cstdio>

namespace corvath::os {

namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0 (overlong forms,
// surrogates and values above U+10FFFF are not well-formed).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Allowed range of the second byte, narrowed for four lead bytes. E0 80 would be overlong, ED
    // A0 starts the surrogate U+D800, F0 80 is overlong, and F4 90 would be U+110000.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
    // them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the reads below: E2 82 at the end of the text needs a third byte that is not
    // there.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

std::string nativeBytes(const std::filesystem::path& path) {
#ifdef _WIN32
    // Used while an error message is being built, so a failed conversion yields a fixed text
    // instead of another exception.
    try {
        const auto text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return "(a path with characters that have no UTF-8 form)";
    }
#else
    return path.native();
#endif
}

} // namespace

UnrepresentablePath::UnrepresentablePath(const std::filesystem::path& path)
    : std::runtime_error("The path " + printablePath(path) +
                         " cannot be written as UTF-8 text. Please rename the folder so that its "
                         "name is plain text.") {}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
    std::u8string text;
    try {
        text = path.u8string();
    } catch (const std::exception&) {
        throw UnrepresentablePath(path);
    }
    return std::string(text.begin(), text.end());
#else
    // POSIX file names are plain bytes in no fixed encoding, so they are checked before being
    // passed on as UTF-8.
    if (!isValidUtf8(path.native()))
        throw UnrepresentablePath(path);
    return path.native();
#endif
}

std::filesystem::path pathFromUtf8(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

std::string printablePath(const std::filesystem::path& path) {
    const std::string bytes = nativeBytes(path);
    std::string shown;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // Only one byte is escaped before decoding resumes, so valid text after a bad byte
        // survives: the bytes 61 FF 62 become a\xFFb. Control characters are escaped too, which
        // keeps a line break in a name from splitting the message.
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            // Four characters such as \x0A plus the closing NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
            ++at;
        } else {
            shown.append(bytes, at, length);
            at += length;
        }
    }
    return shown;
}

} // namespace corvath::os
