/*
 * Builds form-encoded query strings and appends them to addresses.
 */
#include "portal/QueryString.h"

namespace corvath::portal {

std::string formEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        // The unsigned value keeps the shifts below within the 16 hex digits for bytes from 0x80
        // up. "a b&c" becomes "a+b%26c".
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hex[u >> 4];
            encoded += hex[u & 0x0F];
        }
    }
    return encoded;
}

std::string queryString(const std::vector<QueryParameter>& parameters) {
    std::string query;
    for (const auto& [name, value] : parameters) {
        // An absent value drops the parameter, while an empty text keeps it: x="1", y absent and
        // z="" give "x=1&z=".
        if (!value) {
            continue;
        }
        if (!query.empty()) {
            query += '&';
        }
        query += formEncode(name);
        query += '=';
        query += formEncode(*value);
    }
    return query;
}

// The address must not hold a "?" already, as one is put in front of the query regardless.
std::string withQuery(const std::string& address, const std::vector<QueryParameter>& parameters) {
    const std::string query = queryString(parameters);
    return query.empty() ? address : address + "?" + query;
}

} // namespace corvath::portal
