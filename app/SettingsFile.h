#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace corvath {

// Parses KEY=VALUE lines. Blank lines and lines starting with '#' are skipped,
// a leading "export " is allowed, blanks around key and value are dropped and
// a value wrapped in matching single or double quotes loses the quotes. An
// unquoted value ends before a '#' that follows white space (a comment). Lines
// without '=' are ignored. A later line for the same key wins.
std::map<std::string, std::string> parseSettingsText(const std::string& text);

// Loads the settings file into the process environment; a variable the
// process already has keeps its value. A missing file loads nothing; one that
// cannot be read as text is an UnreadableInputFile (see readTextFile).
void loadSettingsFile(const std::filesystem::path& file);

} // namespace corvath
