// Cookie records as a driver might return them, turned into the Cookie
// header. std::invalid_argument is the refusal; a line that got through must
// never carry a character that ends a header line.

#include "portal/CookieLine.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = nlohmann::json::parse(data, data + size, nullptr, false);
    if (records.is_discarded())
        return 0;
    try {
        const std::string line = corvath::portal::cookieLine(records);
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            std::abort();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
