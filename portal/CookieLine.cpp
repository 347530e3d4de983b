#include "portal/CookieLine.h"

#include <stdexcept>

namespace corvath::portal {

namespace {

const std::string& textMember(const nlohmann::json& record, const char* member, std::size_t index) {
    const auto found = record.is_object() ? record.find(member) : record.end();
    if (!record.is_object() || found == record.end() || !found->is_string()) {
        throw std::invalid_argument("cookie record " + std::to_string(index) + " has no text `" +
                                    member + "`");
    }
    const auto& text = found->get_ref<const std::string&>();
    if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        throw std::invalid_argument("cookie record " + std::to_string(index) +
                                    " has a line break "
                                    "or NUL in its `" +
                                    member + "`");
    }
    return text;
}

std::string trimmed(const std::string& text) {
    static constexpr const char* blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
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
    return trimmed(line);
}

} // namespace corvath::portal
