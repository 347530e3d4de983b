/*
 * Sends HTTPS requests through one reused libcurl easy handle and returns what came back as an
 * HttpReply. Both get and post end in perform, which resets the handle, sets its options anew and
 * runs the transfer while two callbacks fill the reply's headers and body. A failed transfer does
 * not throw: its curl code stays in the reply, so callers must look at code before relying on
 * status or body. The handle is shared by all calls on an object, so requests have to run one
 * after another.
 */
#include "tests/localportal/HttpsTestClient.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace corvath::testing {
namespace {

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // curl takes a return value other than the byte count it passed as a write error and ends the
    // transfer.
    return size * count;
}

std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* target) {
    auto* reply = static_cast<HttpReply*>(target);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        reply->headers.clear(); // a new response after a redirect
    }
    const auto colon = line.find(':');
    // The status line and the blank line that ends the headers normally hold no colon, so neither
    // becomes an entry.
    if (colon != std::string::npos) {
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // For an empty value nothing but "\r\n" is left; the search then gives npos, npos + 1
        // wraps to 0, and the whole string is erased.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        reply->headers.emplace_back(line.substr(0, colon), value);
    }
    return size * count;
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string HttpReply::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return {};
}

std::string cookieHeader(const nlohmann::json& cookies) {
    std::string line;
    for (const auto& cookie : cookies) {
        // A cookie without "name" or "value" makes at() throw. An empty list gives a bare
        // "Cookie:", which curl reads as an order to leave that header out.
        line += " " + cookie.at("name").get<std::string>() + "=" +
                cookie.at("value").get<std::string>() + ";";
    }
    return "Cookie:" + line;
}

HttpsTestClient::HttpsTestClient(const std::filesystem::path& caFile)
    : curl_(curl_easy_init()), caFile_(caFile.string()) {
    if (curl_ == nullptr) {
        throw std::runtime_error("curl_easy_init failed");
    }
}

HttpsTestClient::~HttpsTestClient() {
    curl_easy_cleanup(curl_);
}

HttpReply HttpsTestClient::get(const std::string& url, const Options& options) {
    return perform(url, nullptr, options);
}

HttpReply HttpsTestClient::post(const std::string& url, const std::string& body,
                                const Options& options) {
    return perform(url, &body, options);
}

HttpReply HttpsTestClient::perform(const std::string& url, const std::string* body,
                                   const Options& options) {
    HttpReply reply;
    curl_easy_reset(curl_); // keeps the connection cache
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    if (options.decode) {
        curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
    }
    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const auto& line : options.headers) {
        // The list is released before reset takes the returned head; otherwise reset would free
        // the very nodes the new head still points to.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    // curl keeps only the pointer, so this list, like the resolve list and the body, must outlive
    // curl_easy_perform.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
    std::unique_ptr<curl_slist, SlistFree> resolve;
    for (const auto& entry : options.resolve) {
        resolve.reset(curl_slist_append(resolve.release(), entry.c_str()));
    }
    curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolve.get());
    if (body != nullptr) {
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body->c_str());
        // The explicit size lets a body with NUL bytes go out whole instead of ending at the first
        // one.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    reply.code = curl_easy_perform(curl_);
    // Stays 0 when no response arrived, for instance after a refused connection.
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

} // namespace corvath::testing
