/*
 * Reads the portal's JSON replies. Text passes a nesting check before it is parsed, and the
 * helpers then pick members out of the value, either throwing ReplyError with a bounded preview or
 * falling back to the whole reply. The search for an error message is the exception: it takes a
 * raw body and answers with nothing, rather than throwing, when the body cannot be read or names
 * no error.
 */
#include "portal/ReplyReading.h"

#include "portal/PortalError.h"

#include <algorithm>

namespace corvath::portal::replies {

namespace {

// Never more than about `limit` characters and never deeper than `levels`:
// a whole serialisation of a hostile reply could take the stack or gigabytes.
void preview(const Json& value, std::string& out, std::size_t limit, int levels) {
    // Stops work once the text is long enough; the recursion relies on this as well as on the
    // loop's own check.
    if (out.size() >= limit)
        return;
    if (value.is_structured()) {
        const bool object = value.is_object();
        out += object ? '{' : '[';
        // The level budget is used up, so the container's content is replaced by dots and the
        // recursion ends here.
        if (levels == 0) {
            out += "...";
        } else {
            bool first = true;
            for (auto it = value.begin(); it != value.end() && out.size() < limit; ++it) {
                out += first ? "" : ",";
                first = false;
                if (object)
                    out +=
                        Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ":";
                preview(*it, out, limit, levels - 1);
            }
        }
        out += object ? '}' : ']';
        return;
    }
    // Strings are cut before they are dumped, so a huge one is not copied and escaped in full. The
    // cut may split a UTF-8 character, and the replace handler keeps dump from throwing on it.
    const Json shortened =
        value.is_string() ? Json(value.get_ref<const std::string&>().substr(0, limit)) : value;
    // Leaves room for one byte past the limit. That extra byte lets excerptOf see that something
    // was cut and add its dots.
    out += shortened.dump(-1, ' ', false, Json::error_handler_t::replace)
               .substr(0, limit + 1 - std::min(out.size(), limit));
}

} // namespace

// Brackets inside strings do not count.
void checkNesting(const std::string& body) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose the brackets behind it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 100 still passes and the 101st open bracket throws. Unbalanced closers are
            // ignored here, since the parser reports them.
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

Json parseReply(const std::string& body) {
    // Must come before the parse, so that the depth limit holds for whatever later walks the value
    // recursively.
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

std::string previewOf(const Json& value) {
    constexpr std::size_t limit = 200;
    std::string out;
    // Four levels below the outermost container: [[[[[1]]]]] is shown as [[[[[...]]]]].
    preview(value, out, limit, 4);
    return excerptOf(out, limit);
}

// The reference points into value, so value must outlive it. A member that is present but null is
// returned like any other; only absence, or a value that is not an object, throws.
const Json& member(const Json& value, const char* name) {
    if (value.is_object()) {
        const auto found = value.find(name);
        if (found != value.end()) {
            return *found;
        }
    }
    throw ReplyError(ReplyError::Kind::MissingMember,
                     std::string("portal reply has no `") + name + "` member", previewOf(value));
}

// The type check comes first, so the text "1" does not match 1, while 1.0 does.
bool isNumber(const Json& value, int number) {
    return value.is_number() && value == number;
}

// `status` is there and is the given number.
bool statusIs(const Json& reply, int number) {
    if (!reply.is_object()) {
        return false;
    }
    const auto found = reply.find("status");
    return found != reply.end() && isNumber(*found, number);
}

// Null, false, 0, "", [] and {} count as empty.
bool isEmptyValue(const Json& value) {
    return value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
           (value.is_number() && value == 0) || (value.is_string() && value.empty()) ||
           ((value.is_array() || value.is_object()) && value.empty());
}

// {"status":0,"data":[]} comes back whole, so the caller can still read its other members, while
// {"data":[1]} gives [1].
Json nonEmptyDataOrReply(Json reply) {
    if (reply.is_object()) {
        const auto found = reply.find("data");
        if (found != reply.end() && !isEmptyValue(*found)) {
            return *found;
        }
    }
    return reply;
}

// Only the presence of the member counts here: {"data":null} gives null and {"data":[]} gives [].
Json dataOrReply(Json reply) {
    if (reply.is_object()) {
        const auto found = reply.find("data");
        if (found != reply.end()) {
            return *found;
        }
    }
    return reply;
}

// No copy is made, so the text lives only as long as value. The name serves the error message
// alone; the caller has already looked the member up.
const std::string& textOf(const Json& value, const char* name) {
    if (!value.is_string()) {
        throw ReplyError(ReplyError::Kind::MissingMember,
                         std::string("portal reply's `") + name + "` is not text",
                         previewOf(value));
    }
    return value.get_ref<const std::string&>();
}

namespace {

// Null stands for a missing member, one that is not text, an empty text, or a value that is no
// object. The search below can therefore try one place after another without checking types.
const Json* textMember(const Json& value, const char* name) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(name);
    return found != value.end() && found->is_string() &&
                   !found->get_ref<const std::string&>().empty()
               ? &*found
               : nullptr;
}

// The message goes into a line of the program's output.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
        if (!control) {
            // A run of control characters becomes one blank, and none at the start:
            // "\r\na\r\n\tb\n" gives "a b". Ordinary blanks are kept, except at the end.
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return excerptOf(line, 200);
}

} // namespace

std::optional<std::string> errorMessageOf(const std::string& body) {
    Json reply;
    try {
        reply = parseReply(body);
    } catch (const ReplyError&) {
        return std::nullopt;
    }
    // error and found point into reply, so reply must stay unchanged until the text is copied.
    const Json* error = nullptr;
    if (reply.is_object()) {
        if (const auto member = reply.find("error"); member != reply.end()) {
            error = &*member;
        }
    }
    const Json* found = nullptr;
    if (error != nullptr) {
        found = textMember(*error, "message");
    }
    // The order runs from readable text to bare codes: the error's message, the reply's message,
    // the error itself when it is text, then errorCode in the error and in the reply.
    // {"error":{"errorCode":"E1"},"message":"Try later"} gives "Try later".
    if (found == nullptr) {
        found = textMember(reply, "message");
    }
    if (found == nullptr && error != nullptr && error->is_string() &&
        !error->get_ref<const std::string&>().empty()) {
        found = error;
    }
    if (found == nullptr && error != nullptr) {
        found = textMember(*error, "errorCode");
    }
    if (found == nullptr) {
        found = textMember(reply, "errorCode");
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    std::string line = oneLine(found->get_ref<const std::string&>());
    // A text of only blanks and control characters ends the search with no message; later places
    // are not tried.
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

// An absent value becomes an explicit JSON null, distinct from an empty text.
Json orNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace corvath::portal::replies
