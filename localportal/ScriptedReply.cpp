/*
 * Turns one scripted reply object into an httplib response. sendScriptedReply waits, sets status
 * and headers, builds and perhaps compresses the body, then hands the finished bytes to
 * sendUntouched, which streams them and can stop partway.
 */
#include "localportal/ScriptedReply.h"

#include "localportal/Compression.h"

#include <chrono>
#include <limits>
#include <memory>
#include <thread>

namespace localportal {

void sendUntouched(httplib::Response& response, std::string body, const std::string& contentType,
                   std::size_t dropAfter) {
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // body.
    auto shared = std::make_shared<const std::string>(std::move(body));
    const auto length = shared->size();
    if (length == 0) {
        // httplib sends no Content-Length for an empty provider; an empty
        // body is safe from compression anyway.
        response.set_content("", contentType.c_str());
        return;
    }
    response.set_content_provider(
        length, contentType.c_str(),
        [shared, dropAfter](std::size_t offset, std::size_t wanted, httplib::DataSink& sink) {
            if (offset >= dropAfter) {
                return false; // httplib closes the connection
            }
            // With a 100-byte body and dropAfter 40, the first call writes 40 bytes and the next,
            // at offset 40, returns false. The largest std::size_t as dropAfter sends everything.
            const auto end = std::min({offset + wanted, dropAfter, shared->size()});
            sink.write(shared->data() + offset, end - offset);
            return true;
        });
}

void sendScriptedReply(const nlohmann::json& reply, httplib::Response& response) {
    if (!reply.is_object()) {
        throw ScriptError("a scripted reply is a JSON object: " + reply.dump());
    }
    if (auto delay = reply.value("delay_ms", 0); delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    response.status = reply.value("status", 200);

    if (auto target = reply.find("redirect_to"); target != reply.end()) {
        // 302 is only the default for a redirect; a scripted status such as 307 stays.
        if (!reply.contains("status")) {
            response.status = 302;
        }
        response.set_header("Location", target->get<std::string>());
    }

    std::string body;
    std::string contentType = "application/json";
    // "raw" wins over "body" and goes out as it stands, while "body" is serialized as JSON. Each
    // sets a default type that "content_type" can override.
    if (auto raw = reply.find("raw"); raw != reply.end()) {
        body = raw->get<std::string>();
        contentType = "text/html; charset=utf-8";
    } else if (auto json = reply.find("body"); json != reply.end()) {
        body = json->dump();
    }
    contentType = reply.value("content_type", contentType);

    // Compression comes before sending, so Content-Length and "drop_after" both count compressed
    // bytes.
    const auto encoding = reply.value("encoding", std::string());
    if (encoding == "gzip") {
        body = gzipCompress(body);
    } else if (encoding == "br") {
        body = brotliCompress(body);
    } else if (!encoding.empty()) {
        throw ScriptError("unknown encoding in a scripted reply: " + encoding);
    }
    if (!encoding.empty()) {
        response.set_header("Content-Encoding", encoding);
    }

    const auto dropAfter = reply.value("drop_after", std::numeric_limits<std::size_t>::max());
    sendUntouched(response, std::move(body), contentType, dropAfter);
}

} // namespace localportal
