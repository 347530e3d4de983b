/*
 * Reads a small text file and returns it as UTF-8, whichever of the accepted encodings it was
 * saved in. readTextFile checks the file's kind and size, reads its bytes and passes them to
 * decodeText, which picks the encoding by the byte order mark. decodeText reports failure through
 * a flag, and readTextFile turns that, like its own failed checks, into an UnreadableInputFile by
 * way of refuse.
 */
#include "app/TextFile.h"

#include "app/InputError.h"
#include "os/Utf8Path.h"

#include <fstream>
#include <system_error>

namespace corvath {

namespace {

// The reason lands in mid-sentence and gets its full stop here, so callers pass a clause such as
// "it is a folder".
[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& reason) {
    throw UnreadableInputFile("The file " + os::printablePath(file) + " cannot be read: " + reason +
                              ".");
}

// The range of the code point decides the length, one to four bytes: U+20AC is below 0x10000 and
// becomes E2 82 AC. Surrogates are not checked here; fromUtf16 pairs or refuses them first.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte order mark; false for an odd length or a surrogate
// without its partner.
bool fromUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
    if (bytes.size() % 2 != 0)
        return false;
    // Takes a byte index, not a unit index. The casts to unsigned char keep a byte of 0x80 or more
    // from being sign-extended into the other half of the unit.
    const auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // The low half occupies bytes i + 2 and i + 3, so both must exist before it is read.
            if (i + 3 >= bytes.size())
                return false;
            const char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
            // Together with the loop's own step this passes the whole four-byte pair.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            appendUtf8(out, u);
        }
    }
    return true;
}

// substr stops at the end of the input, so bytes shorter than the prefix simply compare unequal.
bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string decodeText(std::string_view bytes, bool& ok) {
    std::string text;
    if (startsWith(bytes, "\xFF\xFE")) {
        ok = fromUtf16(bytes.substr(2), false, text);
    } else if (startsWith(bytes, "\xFE\xFF")) {
        ok = fromUtf16(bytes.substr(2), true, text);
    } else {
        // The mark is dropped so that it does not become part of the first field or word.
        if (startsWith(bytes, "\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        ok = os::isValidUtf8(bytes);
        if (ok)
            text.assign(bytes);
    }
    // fromUtf16 may have appended characters before it met the bad unit; a failure must not hand
    // out that partial text.
    if (!ok)
        text.clear();
    return text;
}

std::string readTextFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error)
        refuse(file, error.message());
    if (status.type() == std::filesystem::file_type::directory)
        refuse(file, "it is a folder");
    // Checked before opening: opening a FIFO would wait for a writer.
    if (status.type() != std::filesystem::file_type::regular)
        refuse(file, "it is not a regular file");
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        refuse(file, error.message());
    if (size > maxInputFileSize)
        refuse(file, "it is larger than 64 KiB");

    std::ifstream in(file, std::ios::binary);
    if (!in)
        refuse(file, "it cannot be opened");
    // One byte more than allowed tells a file that grew since the check.
    std::string bytes(maxInputFileSize + 1, '\0');
    // A file shorter than the buffer sets the stream's fail and end flags, which is the normal
    // case here. Hence only bad() counts as an error, and gcount() tells how much really arrived.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        refuse(file, "reading it failed");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxInputFileSize)
        refuse(file, "it is larger than 64 KiB");

    bool ok = false;
    std::string text = decodeText(bytes, ok);
    if (!ok)
        refuse(file, "it is neither UTF-8 nor UTF-16 with a byte order mark");
    return text;
}

} // namespace corvath
