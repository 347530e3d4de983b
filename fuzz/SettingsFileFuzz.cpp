// The settings file's bytes through the same decoding and KEY=VALUE reading
// the program applies at start. Neither step has an error of its own beyond
// "not text", which decodeText reports through its flag.

#include "app/SettingsFile.h"
#include "app/TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool ok = false;
    const std::string text =
        corvath::decodeText(std::string_view(reinterpret_cast<const char*>(data), size), ok);
    if (!ok)
        return 0;
    for (const auto& [key, value] : corvath::parseSettingsText(text)) {
        // Each setting comes from one line, and its key becomes the name of
        // an environment variable.
        if (key.empty() || key.find_first_of("=\n") != std::string::npos ||
            value.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}
