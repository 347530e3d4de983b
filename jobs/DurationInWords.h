#pragma once

#include <chrono>
#include <string>

namespace corvath::jobs {

// "2 minutes", "15 seconds": a limit of the run as the report states it.
std::string durationInWords(std::chrono::steady_clock::duration duration);

} // namespace corvath::jobs
