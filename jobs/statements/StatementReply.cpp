#include "jobs/statements/StatementReply.h"

#include "jobs/files/TextEncoding.h"
#include "os/AsciiText.h"

#include <array>

namespace corvath::jobs {

namespace {

constexpr std::size_t shownReplyLength = 120;

// The portal's words for a month whose statement it has not made yet, in
// lower case. The codes behind them have changed over the years; the words
// have stayed.
constexpr std::array<std::string_view, 5> notGeneratedWords = {
    "not generated", "not yet generated", "yet to be generated", "being generated",
    "under generation"};

// The start of a reply for a message: one line, valid UTF-8.
std::string replyStart(std::string_view body) {
    std::string start(body.substr(0, shownReplyLength));
    for (char& c : start)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return withValidUtf8(start) + (body.size() > shownReplyLength ? "..." : "");
}

// A value built in the program may hold bytes that are not UTF-8; a message
// about it must not throw on them.
std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const nlohmann::json* memberOrNull(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string wordsOf(const nlohmann::json* value) {
    if (value == nullptr || value->is_null())
        return {};
    return value->is_string() ? value->get<std::string>() : dumped(*value);
}

bool isFailureStatus(const nlohmann::json* status) {
    return status != nullptr && ((status->is_string() && status->get<std::string>() == "0") ||
                                 (status->is_number() && status->get<double>() == 0));
}

// Throws the portal's error when the reply is its error envelope.
void refuseErrorEnvelope(const nlohmann::json& reply) {
    const nlohmann::json* error = memberOrNull(reply, "error");
    // An empty error beside the data is no error.
    const bool hasError = error != nullptr && !error->is_null() &&
                          !(error->is_object() && error->empty()) &&
                          !(error->is_string() && error->get_ref<const std::string&>().empty());
    if (!hasError && !isFailureStatus(memberOrNull(reply, "status_cd")))
        return;
    std::string code, message;
    if (hasError && error->is_object()) {
        code = wordsOf(memberOrNull(*error, "error_cd"));
        message = wordsOf(memberOrNull(*error, "message"));
    } else if (hasError) {
        message = wordsOf(error);
    }
    if (code.empty())
        code = wordsOf(memberOrNull(reply, "error_cd"));
    if (message.empty())
        message = wordsOf(memberOrNull(reply, "message"));
    if (saysNotGeneratedYet(message))
        throw StatementNotGenerated(std::move(code), std::move(message));
    throw PortalError(std::move(code), std::move(message));
}

} // namespace

PortalError::PortalError(std::string code, std::string message)
    : std::runtime_error("The portal refused the statement: " +
                         (message.empty() ? std::string("no reason given") : message) +
                         (code.empty() ? "" : " (" + code + ")") + "."),
      code_(std::move(code)), portalMessage_(std::move(message)) {}

bool saysNotGeneratedYet(std::string_view message) {
    const std::string lower = os::asciiLower(std::string(message));
    for (const std::string_view words : notGeneratedWords)
        if (lower.find(words) != std::string::npos)
            return true;
    return false;
}

nlohmann::json parseStatementReply(std::string_view body) {
    const std::string_view trimmed = os::asciiTrimmed(body);
    if (trimmed.empty())
        throw NotAStatement("The portal's reply is empty; it holds no statement.");
    if (trimmed.front() == '<')
        throw NotAStatement("The portal answered with a web page, not a statement: " +
                            replyStart(trimmed));
    try {
        return nlohmann::json::parse(trimmed);
    } catch (const nlohmann::json::parse_error&) {
        throw NotAStatement("The portal's reply is not whole JSON (cut short?): " +
                            replyStart(trimmed));
    }
}

const nlohmann::json& statementOf(const nlohmann::json& reply) {
    if (!reply.is_object())
        throw NotAStatement("The portal's reply is not a statement: " + replyStart(dumped(reply)));
    refuseErrorEnvelope(reply);
    const nlohmann::json* data = memberOrNull(reply, "data");
    if (data == nullptr)
        return reply;
    if (!data->is_object())
        throw NotAStatement("The portal's reply holds no statement under \"data\": " +
                            replyStart(dumped(*data)));
    return *data;
}

} // namespace corvath::jobs
