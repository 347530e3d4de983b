/*
 * Reads members of the portal's JSON objects for the code that fills statement rows. Every reader
 * goes through memberOf, which turns a missing key or a parent that is no object into null, so
 * nested lookups can be chained without checks between them.
 */
#include "jobs/statements/StatementFields.h"

#include "os/AsciiText.h"

#include <charconv>

namespace corvath::jobs {

// The result refers into `object` or to a shared constant null, so it must not outlive `object`.
const nlohmann::json& memberOf(const nlohmann::json& object, const char* key) {
    static const nlohmann::json nothing;
    if (!object.is_object())
        return nothing;
    const auto found = object.find(key);
    return found == object.end() ? nothing : *found;
}

const nlohmann::json& listOf(const nlohmann::json& object, const char* key) {
    static const nlohmann::json noList = nlohmann::json::array();
    const nlohmann::json& member = memberOf(object, key);
    return member.is_array() ? member : noList;
}

// Null, lists and objects all give an empty text; this reader never refuses a value.
std::string textOf(const nlohmann::json& object, const char* key) {
    const nlohmann::json& member = memberOf(object, key);
    if (member.is_string())
        return member.get<std::string>();
    if (member.is_boolean())
        return member.get<bool>() ? "Y" : "N";
    if (member.is_number())
        return member.dump();
    return {};
}

// An absent amount is zero, whereas numberOf gives none for an absent number.
Paise amountOf(const nlohmann::json& object, const char* key) {
    return Paise::fromJson(memberOf(object, key), key);
}

std::optional<double> numberOf(const nlohmann::json& object, const char* key) {
    const nlohmann::json& member = memberOf(object, key);
    if (member.is_null())
        return std::nullopt;
    if (member.is_number())
        return member.get<double>();
    // A boolean, list or object is refused. Dumping with replacement keeps bytes that are not
    // UTF-8 from raising a JSON error in place of NotANumber.
    if (!member.is_string())
        throw NotANumber(key,
                         member.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    std::string_view text = os::asciiTrimmed(member.get_ref<const std::string&>());
    // from_chars takes no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number, so "18%" is refused rather than read as 18.
    if (read.ec != std::errc() || read.ptr != text.data() + text.size())
        throw NotANumber(key, member.get_ref<const std::string&>());
    return number;
}

} // namespace corvath::jobs
