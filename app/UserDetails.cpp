/*
 * Fills a login record from a comma-separated file. The constructor checks that the file exists,
 * reads it through readTextFile, evens out its line ends and lets fillFrom assign the fields by
 * position. The module type is checked last, once it has been trimmed and lower-cased.
 */
#include "app/UserDetails.h"

#include "app/FileLocations.h"
#include "app/TextFile.h"
#include "os/AsciiText.h"
#include "os/Utf8Path.h"

#include <string_view>
#include <vector>

namespace corvath {

LoginFileNotFound::LoginFileNotFound(const std::filesystem::path& file)
    : std::runtime_error("login file not found: " + os::printablePath(file)) {}

namespace {
// Any line-end form (CR LF, LF, CR) becomes one line-end character.
std::string withUniversalLineEnds(const std::string& raw) {
    // The CR of a CR LF pair writes the line end and the LF is skipped, so "a\r\n\rb" becomes
    // "a\n\nb".
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text += raw[i];
        }
    }
    return text;
}

// Empty parts are kept, since fields are told apart by position: "a,,b" gives three parts, and
// empty text gives one empty part.
std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string withoutTrailingLineEnds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string stripped(std::string_view field) {
    return std::string(os::asciiTrimmed(field));
}
} // namespace

UserDetails::UserDetails(std::filesystem::path filePath) : FILE_PATH(std::move(filePath)) {
    std::error_code error;
    // With an error code, exists() returns false when the path cannot be examined, so that case is
    // reported as not found too.
    if (!std::filesystem::exists(FILE_PATH, error))
        throw LoginFileNotFound(FILE_PATH);
    fillFrom(withUniversalLineEnds(readTextFile(FILE_PATH)));
    if (module_type)
        checkModuleType(*module_type);
}

// Stops at the first field missing: "gstr1,name,word" sets three members and leaves financial_year
// and period without value. Parts after the fifth are ignored.
void UserDetails::fillFrom(const std::string& text) {
    const auto fields = splitAtCommas(text);
    const auto count = fields.size();
    if (count < 1)
        return;
    module_type = os::asciiLower(stripped(fields[0]));
    if (count < 2)
        return;
    username = stripped(fields[1]);
    if (count < 3)
        return;
    password = stripped(fields[2]);
    if (count < 4)
        return;
    if (!fields[3].empty())
        financial_year = os::asciiLower(stripped(fields[3]));
    if (count < 5)
        return;
    // The file's closing line end belongs to the last field; without this step, a period left
    // empty would count as given.
    const std::string periodText = withoutTrailingLineEnds(fields[4]);
    if (!periodText.empty())
        period = os::asciiLower(stripped(periodText));
}

} // namespace corvath
