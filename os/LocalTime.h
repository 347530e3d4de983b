#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace corvath::os {

std::tm localTime(std::chrono::system_clock::time_point time);

// "2026-12-17 20:31:05" (local time), as the report and the log show a time.
std::string localTimeText(std::chrono::system_clock::time_point time);

// "2026-12-17_203105" (local time), as the report's files are named.
std::string localTimeFileStem(std::chrono::system_clock::time_point time);

} // namespace corvath::os
