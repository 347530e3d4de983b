/*
 * Trims and changes case by ASCII rules alone, so the result does not depend on the locale and the
 * bytes of other UTF-8 characters pass through unchanged.
 */
#include "app/TextRules.h"

#include <algorithm>

namespace corvath {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string strip(const std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), isWhiteSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isWhiteSpace).base();
    // In text of nothing but white space, first is the end and last the beginning, so the
    // comparison fails and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

std::string toLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

std::string toUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return text;
}

} // namespace corvath
