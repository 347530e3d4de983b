#include "portal/JsonReply.h"

#include "portal/PortalError.h"

namespace corvath::portal {

namespace {

using Json = nlohmann::ordered_json;

// Refuses a reply nested deeper than maxJsonDepth before the parser (and,
// later, anything that walks the value) meets it. Brackets inside strings do
// not count.
void checkNesting(const std::string& body) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth)
                throw ReplyError(ReplyError::Kind::TooDeep,
                                 "portal reply is nested deeper than " +
                                     std::to_string(maxJsonDepth) + " levels",
                                 excerptOf(body));
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

} // namespace

Json parseReply(const std::string& body) {
    checkNesting(body);
    try {
        return Json::parse(body);
    } catch (const Json::parse_error&) {
        throw ReplyError(ReplyError::Kind::NotJson, "portal reply is not JSON", excerptOf(body));
    } catch (const Json::out_of_range&) {
        // The parser's only other complaint: a number such as 1e999 that no
        // double holds. Well-formed, but no reply the client can read.
        throw ReplyError(ReplyError::Kind::NotJson, "portal reply holds a number too large to read",
                         excerptOf(body));
    }
}

} // namespace corvath::portal
