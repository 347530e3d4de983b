#pragma once

namespace corvath {

inline constexpr const char* VERSION = "27.10.24";

} // namespace corvath
