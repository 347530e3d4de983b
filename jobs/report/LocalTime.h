#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace corvath::jobs {

std::tm localTime(std::chrono::system_clock::time_point time);

// "2026-12-17 20:31:05" (local time), as the report shows a time.
std::string localTimeText(std::chrono::system_clock::time_point time);

// "2026-12-17_203105" (local time), as the report's files are named.
std::string localTimeFileStem(std::chrono::system_clock::time_point time);

} // namespace corvath::jobs
