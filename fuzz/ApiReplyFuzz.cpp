// A portal reply body, read as the API client reads every JSON reply.
// ReplyError is the refusal. A reply that is taken must be no deeper than
// the limit, whatever its strings and escapes held.

#include "portal/ReplyReading.h"
#include "portal/PortalError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::size_t depthOf(const nlohmann::ordered_json& value) {
    std::size_t deepest = 0;
    if (value.is_structured()) {
        for (const auto& inner : value)
            deepest = std::max(deepest, depthOf(inner));
        ++deepest;
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const auto reply = corvath::portal::replies::parseReply(body);
        if (depthOf(reply) > corvath::portal::maxJsonDepth)
            std::abort();
    } catch (const corvath::portal::ReplyError&) {
    }
    return 0;
}
