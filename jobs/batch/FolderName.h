#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvath::jobs::batch {

// Why the UTF-8 text cannot be the name of a folder on Windows or Linux
// ("it holds \"/\"", "CON is a name Windows keeps for a device"), or none
// when it can. Empty text, "." and ".." cannot.
std::optional<std::string> whyNotAFolderName(std::string_view name);

// The name as Windows compares folder names: letter case ignored (the Latin
// letters with their Latin-1 accented forms).
std::string folderNameKey(std::string_view name);

} // namespace corvath::jobs::batch
