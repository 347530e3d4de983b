/*
 * Judges whether a text can name a folder and folds names into keys that compare equal when they
 * differ in letter case alone. The checks of whyNotAFolderName run in a fixed order and the first
 * that fails supplies the reason, so a name with several faults reports one of them. Both public
 * functions work on raw UTF-8 bytes and keep no state.
 */
#include "jobs/batch/FolderName.h"

#include "jobs/files/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace corvath::jobs::batch {

namespace {

// Longer names make deep paths under the data folder, which old Windows
// programs cannot open.
constexpr std::size_t longestName = 100;

constexpr std::string_view forbiddenCharacters = "/\\:*?\"<>|";

std::string asciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Compares what stands before the first dot, without its trailing blanks and in capitals:
// "com7.log" becomes "COM7" and matches, while "COM0" and "COM10" do not.
bool isDeviceName(std::string_view name) {
    // "con.txt" and "CON " are the device as well.
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    base = asciiUpper(base);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), base) != plain.end())
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

std::optional<std::string> whyNotAFolderName(std::string_view name) {
    if (name.empty())
        return "it is empty";
    if (name == "." || name == "..")
        return "it names a folder itself";
    for (const char c : name) {
        // Where char is signed, the bytes of an accented letter are negative and would pass for
        // control characters; unsigned, they lie above 0x7F.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "it holds a control character";
        if (forbiddenCharacters.find(c) != std::string_view::npos)
            return std::string("it holds \"") + c + "\"";
    }
    // The empty name was turned away at the top, so back() has a byte to read.
    if (name.back() == '.')
        return "it ends in a dot";
    if (name.back() == ' ')
        return "it ends in a blank";
    if (isDeviceName(name))
        return asciiUpper(name.substr(0, name.find('.'))) + " is a name Windows keeps for a device";
    if (utf8Length(name) > longestName)
        return "it is longer than " + std::to_string(longestName) + " characters";
    return std::nullopt;
}

std::string folderNameKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t at = 0; at < name.size(); ++at) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte >= 'A' && byte <= 'Z') {
            key += static_cast<char>(byte - 'A' + 'a');
            continue;
        }
        // The accented capitals of Latin-1 (U+00C0-U+00DE, but the
        // multiplication sign) are 0x20 below their small forms.
        if (byte == 0xC3 && at + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[at + 1]);
            // After 0xC3, "É" is 0x89 and becomes 0xA9, "é"; 0x97, the multiplication sign, stays
            // as it is.
            const bool capital = next >= 0x80 && next <= 0x9E && next != 0x97;
            key += static_cast<char>(byte);
            key += static_cast<char>(capital ? next + 0x20 : next);
            // Steps over the second byte, already in the key; a lone 0xC3 at the end of the name
            // is copied below.
            ++at;
            continue;
        }
        key += static_cast<char>(byte);
    }
    return key;
}

} // namespace corvath::jobs::batch
