#pragma once

#include <string>
#include <string_view>

namespace corvath::jobs {

// A text file's bytes as UTF-8: a UTF-8 byte-order mark is dropped, and text
// that is not valid UTF-8 is taken as Windows-1252, the code page a
// spreadsheet's plain "CSV" save writes on a Western Windows.
std::string textFileAsUtf8(std::string_view bytes);

std::string windows1252ToUtf8(std::string_view bytes);

// Every byte that does not belong to a well-formed UTF-8 sequence replaced
// by U+FFFD, so text from outside never breaks a file that must be UTF-8.
std::string withValidUtf8(std::string_view text);

// The number of characters (code points) of valid UTF-8 text.
std::size_t utf8Length(std::string_view text);

} // namespace corvath::jobs
