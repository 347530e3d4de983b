#pragma once

#include <string>
#include <string_view>

namespace corvath::os {

// Trimming and case folding that look at ASCII alone. The files the program
// reads and the texts the portal shows are UTF-8: a byte above 0x7F is part of
// a longer character, so it is never a blank and never changes case. The C
// library's isspace and tolower follow the process locale instead, which Qt
// sets from the environment at start.

// Blank, tab, line feed, vertical tab, form feed, carriage return.
inline constexpr std::string_view asciiSpaces = " \t\n\v\f\r";

constexpr bool isAsciiSpace(char c) {
    return asciiSpaces.find(c) != std::string_view::npos;
}

// The text without ASCII white space at either end.
constexpr std::string_view asciiTrimmed(std::string_view text) {
    const auto first = text.find_first_not_of(asciiSpaces);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(asciiSpaces) - first + 1);
}

inline std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

inline std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace corvath::os
