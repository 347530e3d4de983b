#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvath::portal {

// How the API client reads the portal's JSON replies. Pure functions of the
// reply: no request, no state. Each failure is a ReplyError.
namespace replies {

using Json = nlohmann::ordered_json;

// A reply body as JSON, members in the order the portal sent them. ReplyError
// NotJson for a body that is not JSON, TooDeep for one nested deeper than
// maxJsonDepth (refused before the parser meets it).
Json parseReply(const std::string& body);
// The TooDeep check of parseReply alone, for a reply read in its own way.
void checkNesting(const std::string& body);

// The start of a value as JSON text, for an error message: short and
// shallow however big or deep the value.
std::string previewOf(const Json& value);

// The named member of an object; ReplyError MissingMember when the value is
// not an object or lacks it.
const Json& member(const Json& value, const char* name);
// The value as text; ReplyError MissingMember, naming it, when it is not text.
const std::string& textOf(const Json& value, const char* name);

// A number equal to `number` (42 and 42.0 alike).
bool isNumber(const Json& value, int number);
// The reply is an object whose `status` is the given number.
bool statusIs(const Json& reply, int number);
// `data` when the reply has one that is not empty (null, false, 0, "", [] and
// {} count as empty), else the whole reply.
Json nonEmptyDataOrReply(Json reply);
// `data` when the reply has one, else the whole reply.
Json dataOrReply(Json reply);

// What an error reply says, in words for the operator: the envelope's
// `error.message`, else a `message`, else an `error` that is text, else the
// error code. One line of at most 200 characters; none when the body is not
// JSON or says none of these.
std::optional<std::string> errorMessageOf(const std::string& body);

// A parameter as a POST body member: its text, or null without a value.
Json orNull(const std::optional<std::string>& value);

} // namespace replies
} // namespace corvath::portal
