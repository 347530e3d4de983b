#pragma once

#include <string>
#include <vector>

namespace localportal::pages {

// A small, well-formed one-page PDF (correct cross-reference table) that
// shows the given lines of ASCII text.
std::string smallPdf(const std::vector<std::string>& lines);

} // namespace localportal::pages
