/*
 * Sends WebDriver commands over one reused curl handle and turns the replies into JSON values or
 * exceptions. get, post and remove all go through send, which holds the mutex for the whole
 * exchange because the handle and the reply buffer are shared, so concurrent callers take turns.
 * Setup and transport failures become DriverTransportError; parseDriverReply judges whatever was
 * received.
 */
#include "browser/DriverConnection.h"

#include "browser/BrowserError.h"

#include "os/CancelToken.h"
#include "os/CurlHandle.h"

namespace corvath::browser {

nlohmann::json parseDriverReply(long httpStatus, const std::string& body) {
    // With exceptions switched off, bad JSON comes back as a discarded value and ends in the same
    // ProtocolError as a reply without "value".
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object() || !reply.contains("value"))
        throw ProtocolError("the driver's reply (HTTP " + std::to_string(httpStatus) +
                                ") is not a WebDriver reply",
                            body);
    nlohmann::json& value = reply["value"];
    // value is a reference into the local reply, so without the move a large result would be
    // copied.
    if (httpStatus >= 200 && httpStatus < 300)
        return std::move(value);

    if (!value.is_object() || !value.contains("error") || !value["error"].is_string())
        throw ProtocolError("the driver failed (HTTP " + std::to_string(httpStatus) +
                                ") without a WebDriver error",
                            body);
    std::string message;
    // Unlike "error", the message is optional: when missing or not a string it stays empty.
    if (auto it = value.find("message"); it != value.end() && it->is_string())
        message = it->get<std::string>();
    throwWebDriverError(value["error"].get<std::string>(), message, httpStatus);
}

// curl keeps pointers to the header list and the reply buffer, so they live as long as the handle.
struct DriverConnection::Curl {
    os::CurlHandle handle;
    os::CurlHeaderList headers;
    std::string reply;
};

namespace {
// curl may call this several times for one reply, and takes any result other than the full byte
// count as a failed transfer.
size_t appendReply(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A setting libcurl refuses means the driver cannot be talked to at all.
template <typename Setup> void settingUp(Setup&& setup) {
    try {
        setup();
    } catch (const os::CurlSetupError& refused) {
        throw DriverTransportError(std::string("cannot set up the HTTP client for the driver: ") +
                                   refused.what());
    }
}
} // namespace

DriverConnection::DriverConnection(std::string baseUrl)
    : DriverConnection(std::move(baseUrl), Timeouts{}) {}

DriverConnection::DriverConnection(std::string baseUrl, Timeouts timeouts)
    : baseUrl_(std::move(baseUrl)) {
    settingUp([&] {
        curl_ = std::make_unique<Curl>();
        // curl would otherwise announce large bodies (a typed text, a script)
        // with "Expect: 100-continue" and wait for an interim answer first.
        curl_->headers = os::CurlHeaderList({"Content-Type: application/json", "Expect:"});
        os::CurlHandle& h = curl_->handle;
        h.set(CURLOPT_HTTPHEADER, curl_->headers.get());
        h.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        h.set(CURLOPT_NOSIGNAL, 1L);
        h.set(CURLOPT_TCP_NODELAY, 1L);
        // Turns proxies off for every host; otherwise a proxy set in the environment could receive
        // the requests meant for the local driver.
        h.set(CURLOPT_NOPROXY, "*");
        h.set(CURLOPT_WRITEFUNCTION, appendReply);
        h.set(CURLOPT_WRITEDATA, &curl_->reply);
        h.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
        h.set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    });
}

DriverConnection::~DriverConnection() = default;

// Only the address is kept, so the token must outlive the requests. The lock makes this wait for a
// request under way.
void DriverConnection::cancelWith(const os::CancelToken& cancel) {
    std::lock_guard lock(mutex_);
    cancel_ = &cancel;
}

nlohmann::json DriverConnection::get(const std::string& path) {
    return send(Method::Get, path, {});
}

nlohmann::json DriverConnection::post(const std::string& path, const nlohmann::json& body) {
    return send(Method::Post, path, body.dump());
}

nlohmann::json DriverConnection::remove(const std::string& path) {
    return send(Method::Delete, path, {});
}

nlohmann::json DriverConnection::send(Method method, const std::string& path,
                                      const std::string& body) {
    std::lock_guard lock(mutex_);
    os::CurlHandle& h = curl_->handle;
    const std::string url = baseUrl_ + path;
    settingUp([&] {
        h.set(CURLOPT_URL, url.c_str());
        switch (method) {
        case Method::Get:
            // Options persist on the handle: without this reset, a request after a remove would
            // still go out as DELETE.
            h.set(CURLOPT_CUSTOMREQUEST, nullptr);
            h.set(CURLOPT_HTTPGET, 1L);
            break;
        case Method::Post:
            h.set(CURLOPT_CUSTOMREQUEST, nullptr);
            h.set(CURLOPT_POST, 1L);
            // curl does not copy the body here; it must stay alive until perform returns.
            h.set(CURLOPT_POSTFIELDS, body.c_str());
            h.set(CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            break;
        case Method::Delete:
            // Switching to GET first drops the body settings of an earlier POST; then only the
            // method name is replaced.
            h.set(CURLOPT_HTTPGET, 1L);
            h.set(CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
        }
    });
    // appendReply only appends, so the previous reply must go first.
    curl_->reply.clear();
    const CURLcode result = cancel_ != nullptr ? h.perform(*cancel_) : h.perform();
    if (result != CURLE_OK) {
        throw DriverTransportError("cannot reach the driver at " + url + ": " +
                                   h.failureText(result));
    }
    return parseDriverReply(h.responseCode(), curl_->reply);
}

} // namespace corvath::browser
