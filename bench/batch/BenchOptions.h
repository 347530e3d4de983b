/*
 * Turns the comma-separated values of the benchmark's options into non-negative integers, keeping
 * order and duplicates.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::bench {

// "1,2,4" as numbers; throws std::invalid_argument on anything else.
inline std::vector<int> numberList(const std::string& text) {
    std::vector<int> numbers;
    std::size_t at = 0;
    // Equality lets a trailing comma yield an empty last item, which stoi refuses.
    while (at <= text.size()) {
        const auto comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
        std::size_t used = 0;
        const int number = std::stoi(item, &used);
        // stoi stops at the first non-digit: "4x" uses 1 of 2 characters and is refused.
        if (used != item.size() || number < 0)
            throw std::invalid_argument("not a list of numbers: " + text);
        numbers.push_back(number);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return numbers;
}

} // namespace corvath::bench
