#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace localportal {

// The portal's JSON envelope: status 1 with data, or status 0 with an error.
inline nlohmann::json success(nlohmann::json data) {
    return {{"status", 1}, {"data", std::move(data)}};
}

inline nlohmann::json failure(const std::string& code, const std::string& message) {
    return {{"status", 0}, {"error", {{"errorCode", code}, {"message", message}}}};
}

inline void sendJson(httplib::Response& response, const nlohmann::json& body, int status = 200) {
    response.status = status;
    response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json");
}

// How the portal refuses a request whose session has lapsed or never was.
inline void refuseWithoutSession(httplib::Response& response) {
    sendJson(response, failure("AUTH4033", "Session expired. Please login again to continue."),
             401);
}

// The same refusal as the portal's web server gives it when the request
// never reaches the API: an HTML error page, not JSON.
inline void refuseWithoutSessionAsPage(httplib::Response& response) {
    response.status = 401;
    response.set_header("Cache-Control", "no-store");
    response.set_content("<!DOCTYPE html>\n<html><head><title>401 Unauthorized</title></head>"
                         "<body><h1>Unauthorized</h1><p>Your session has expired. Please "
                         "login again to continue.</p></body></html>\n",
                         "text/html; charset=utf-8");
}

} // namespace localportal
