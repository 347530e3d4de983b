#pragma once

#include <string_view>
#include <vector>

namespace corvath::browser {

// Decodes standard base64 (padding optional, line breaks ignored).
// Throws std::invalid_argument on any other character.
std::vector<unsigned char> decodeBase64(std::string_view text);

} // namespace corvath::browser
