#pragma once

#include <string>

namespace corvath {

// White space as the login and settings files understand it: blank, tab,
// line ends, vertical tab and form feed.
bool isWhiteSpace(char c);
std::string strip(const std::string& text);
std::string toLower(std::string text);
std::string toUpper(std::string text);

} // namespace corvath
