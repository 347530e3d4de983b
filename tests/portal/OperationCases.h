#pragma once

// Tables of operation cases, run the same way for the API client and for
// the further operations on its connections: what each returns or fails
// with against scripted answers, and what it puts on the wire.
#include "PortalTest.h"

#include "portal/FurtherOperations.h"
#include "portal/PortalError.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

namespace corvath::portal::testing {

// The further operations on the connections of `api`.
inline FurtherOperations further(API& api) {
    return FurtherOperations(api);
}

// Only what went out matters to the wire cases; whether the portal liked it
// is tested elsewhere.
inline void ignoringFailures(const std::function<void()>& call) {
    try {
        call();
    } catch (const PortalError&) {
    }
}

inline constexpr auto notJson = ReplyError::Kind::NotJson;
inline constexpr auto missing = ReplyError::Kind::MissingMember;

struct ReplyCase {
    const char* what;
    const char* path;
    const char* replies; // the scripted REPLY list for `path`
    std::function<API::Json(API&)> call;
    // The result as JSON text, or the failure.
    std::optional<const char*> result;
    std::optional<ReplyError::Kind> failure;
    std::size_t requests;
};

inline ReplyCase returns(const char* what, const char* path, const char* replies,
                         std::function<API::Json(API&)> call, const char* result,
                         std::size_t requests = 1) {
    return {what, path, replies, std::move(call), result, std::nullopt, requests};
}

inline ReplyCase fails(const char* what, const char* path, const char* replies,
                       std::function<API::Json(API&)> call, ReplyError::Kind failure,
                       std::size_t requests = 1) {
    return {what, path, replies, std::move(call), std::nullopt, failure, requests};
}

// One GET and the query it should carry.
struct QueryCase {
    const char* what;
    std::function<void(API&)> call;
    const char* host;
    const char* path;
    bool hasQuery;
    const char* query;
};

// One POST and the body it should carry, to the letter.
struct PostCase {
    const char* what;
    std::function<void(API&)> call;
    const char* path;
    const char* body;
};

class OperationCaseTest : public PortalTest {
  protected:
    // Each case with a fresh client on one signed-in session and its path
    // scripted: the result or the failure, and the requests it cost.
    void expectReplies(std::span<const ReplyCase> cases);
    // Each case on one signed-in client: one GET to the host and path, with
    // the query as listed.
    void expectQueries(std::span<const QueryCase> cases);
#ifndef _WIN32
    // Each case against a raw-capture server: the request line and the body.
    void expectPostBodies(std::span<const PostCase> cases);
#endif
};

} // namespace corvath::portal::testing
