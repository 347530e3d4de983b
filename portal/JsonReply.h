#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace corvath::portal {

// A reply body as JSON, in the member order the portal sent it. Throws
// ReplyError: TooDeep when it is nested deeper than maxJsonDepth (checked
// before the parser sees it), NotJson when it is not JSON the client can hold,
// which includes a number beyond the range of a double. The size limit is the
// transfer's (maxJsonReplyBytes), not checked here.
nlohmann::ordered_json parseReply(const std::string& body);

} // namespace corvath::portal
