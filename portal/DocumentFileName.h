#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvath::portal {

// Why a document id from the portal cannot become a file name in the
// document folder, or none when it can. The id arrives from outside, so
// anything that could leave the folder, name a device or fail to be created
// on Windows is refused: empty, "." or "..", a slash, a backslash, a colon,
// a control character, one of <>"|?*, a trailing dot or blank, a Windows
// device name (CON, NUL, COM1 ...) and names too long for a temporary file
// beside it.
std::optional<std::string> unusableFileNameReason(std::string_view id);

} // namespace corvath::portal
