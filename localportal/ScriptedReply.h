#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace localportal {

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Answers a request with one REPLY of a scenario's "replies" list, faults
// included: a body that is not JSON, any status, a compressed body, a
// redirect, a delay, or a connection closed in the middle of the body.
void sendScriptedReply(const nlohmann::json& reply, httplib::Response& response);

// Sets a fixed body through a content provider with its exact length. A body
// set that way passes httplib untouched: httplib compresses only bodies it
// holds whole, and would otherwise gzip a JSON body a second time.
// dropAfter < body size closes the connection after that many bytes while
// the Content-Length announces the whole body.
void sendUntouched(httplib::Response& response, std::string body, const std::string& contentType,
                   std::size_t dropAfter);

} // namespace localportal
