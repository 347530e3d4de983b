#include "browser/DriverConnection.h"

#include "browser/BrowserError.h"

#include <curl/curl.h>

namespace corvath::browser {

nlohmann::json parseDriverReply(long httpStatus, const std::string& body) {
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object() || !reply.contains("value"))
        throw ProtocolError("the driver's reply (HTTP " + std::to_string(httpStatus) +
                                ") is not a WebDriver reply",
                            body);
    nlohmann::json& value = reply["value"];
    if (httpStatus >= 200 && httpStatus < 300)
        return std::move(value);

    if (!value.is_object() || !value.contains("error") || !value["error"].is_string())
        throw ProtocolError("the driver failed (HTTP " + std::to_string(httpStatus) +
                                ") without a WebDriver error",
                            body);
    std::string message;
    if (auto it = value.find("message"); it != value.end() && it->is_string())
        message = it->get<std::string>();
    throwWebDriverError(value["error"].get<std::string>(), message, httpStatus);
}

struct DriverConnection::Curl {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string reply;

    Curl() : handle(curl_easy_init()) {}
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;
    ~Curl() {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
};

namespace {
size_t appendReply(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}
} // namespace

DriverConnection::DriverConnection(std::string baseUrl)
    : DriverConnection(std::move(baseUrl), Timeouts{}) {}

DriverConnection::DriverConnection(std::string baseUrl, Timeouts timeouts)
    : baseUrl_(std::move(baseUrl)), curl_(std::make_unique<Curl>()) {
    if (curl_->handle == nullptr)
        throw DriverTransportError("cannot create an HTTP handle for the driver");
    CURL* h = curl_->handle;
    curl_->headers = curl_slist_append(curl_->headers, "Content-Type: application/json");
    // curl would otherwise announce large bodies (a typed text, a script) with
    // "Expect: 100-continue" and wait for an interim answer first.
    curl_->headers = curl_slist_append(curl_->headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl_->headers);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_->errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &curl_->reply);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
}

DriverConnection::~DriverConnection() = default;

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
    CURL* h = curl_->handle;
    const std::string url = baseUrl_ + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    switch (method) {
    case Method::Get:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Post:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        break;
    case Method::Delete:
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    curl_->reply.clear();
    curl_->errorText[0] = '\0';
    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        const std::string detail =
            curl_->errorText[0] != '\0' ? curl_->errorText : curl_easy_strerror(result);
        throw DriverTransportError("cannot reach the driver at " + url + ": " + detail);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return parseDriverReply(status, curl_->reply);
}

} // namespace corvath::browser
