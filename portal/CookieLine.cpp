/*
 * Joins cookie records into one header value, checking each name and value on the way, so that the
 * first unusable one ends the whole call.
 */
#include "portal/CookieLine.h"

#include "os/AsciiText.h"

#include <stdexcept>

namespace corvath::portal {

namespace {

// The reference returned points into the record, so it holds only while the caller's JSON lives.
const std::string& textMember(const nlohmann::json& record, const char* member, std::size_t index) {
    const auto found = record.is_object() ? record.find(member) : record.end();
    if (!record.is_object() || found == record.end() || !found->is_string()) {
        throw std::invalid_argument("cookie record " + std::to_string(index) + " has no text `" +
                                    member + "`");
    }
    const auto& text = found->get_ref<const std::string&>();
    // The length 3 is given because a string built from the bare literal would stop before the
    // NUL.
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        throw std::invalid_argument("cookie record " + std::to_string(index) +
                                    " has a line break "
                                    "or NUL in its `" +
                                    member + "`");
    }
    return text;
}

} // namespace

std::string cookieLine(const nlohmann::json& cookies) {
    if (!cookies.is_array()) {
        throw std::invalid_argument("cookie records must be a JSON array");
    }
    std::string line;
    std::size_t index = 0;
    for (const auto& record : cookies) {
        line += ' ';
        line += textMember(record, "name", index);
        line += '=';
        line += textMember(record, "value", index);
        line += ';';
        ++index;
    }
    // Trimming drops the space put before the first record; an empty array gives an empty line.
    return std::string(os::asciiTrimmed(line));
}

} // namespace corvath::portal
