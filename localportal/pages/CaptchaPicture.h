#pragma once

#include <string>

namespace localportal::pages {

// An SVG picture of the answer: large dark digits, each a little turned, on
// a light ground with a few thin lines across, so a screenshot of it reads
// clearly for the operator yet looks like the portal's captcha.
std::string captchaPicture(const std::string& answer);

} // namespace localportal::pages
