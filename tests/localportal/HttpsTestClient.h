#pragma once

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvath::testing {

struct HttpReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (any letter case), or "".
    std::string header(const std::string& name) const;
};

// One libcurl easy handle that trusts the local portal's CA. Requests on the
// same object reuse its connection, as a keep-alive client does; headers are
// sent exactly as given.
class HttpsTestClient {
  public:
    explicit HttpsTestClient(const std::filesystem::path& caFile);
    ~HttpsTestClient();
    HttpsTestClient(const HttpsTestClient&) = delete;
    HttpsTestClient& operator=(const HttpsTestClient&) = delete;

    struct Options {
        std::vector<std::string> headers; // "Name: value" lines
        bool decode = false;              // let curl undo Content-Encoding
        bool followRedirects = false;
        std::vector<std::string> resolve; // CURLOPT_RESOLVE entries
    };

    HttpReply get(const std::string& url, const Options& options);
    HttpReply post(const std::string& url, const std::string& body, const Options& options);
    HttpReply get(const std::string& url) { return get(url, Options{}); }

  private:
    HttpReply perform(const std::string& url, const std::string* body, const Options& options);

    CURL* curl_;
    std::string caFile_;
};

// "Cookie: a=1; b=2;" built from the control endpoint's session cookies.
std::string cookieHeader(const nlohmann::json& cookies);

} // namespace corvath::testing
