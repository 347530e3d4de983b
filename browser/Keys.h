#pragma once

namespace corvath::browser::keys {

// WebDriver's codes for special keys (private-use code points, UTF-8 encoded).
inline constexpr const char* Return = "\xEE\x80\x86"; // U+E006
inline constexpr const char* Escape = "\xEE\x80\x8C"; // U+E00C

} // namespace corvath::browser::keys
