#include "portal/CurlSession.h"

#include "portal/PortalError.h"

#include <algorithm>
#include <exception>
#include <new>

namespace corvath::portal {

namespace {

// JSON replies are gathered whole, so their pieces may be as large as
// libcurl's receive buffer (its default, 16 KiB, which it keeps for every
// transfer: a 1 KiB buffer would cost a third of the document throughput).
constexpr std::size_t jsonPieceSize = CURL_MAX_WRITE_SIZE;

struct WriteTarget {
    const CurlSession::BodySink* sink;
    std::size_t pieceSize;
    std::exception_ptr failure;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* target = static_cast<WriteTarget*>(user);
    const std::size_t total = size * count;
    try {
        for (std::size_t offset = 0; offset < total; offset += target->pieceSize) {
            (*target->sink)(
                std::string_view(data + offset, std::min(target->pieceSize, total - offset)));
        }
    } catch (...) {
        // Exceptions must not cross libcurl's C frames; keep it for perform().
        target->failure = std::current_exception();
        return total == 0 ? 1 : 0;
    }
    return total;
}

curl_slist* appendLine(curl_slist* list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) {
        curl_slist_free_all(list);
        throw std::bad_alloc();
    }
    return grown;
}

void check(CURLcode code, const char* what) {
    if (code != CURLE_OK) {
        throw TransportError(TransportError::Kind::Other, code,
                             std::string("cannot set up the HTTP client (") + what +
                                 "): " + curl_easy_strerror(code));
    }
}

} // namespace

CurlSession::CurlSession(const std::vector<std::string>& headerLines, const std::string& caFile)
    : handle_(curl_easy_init()), errorBuffer_(new char[CURL_ERROR_SIZE]()) {
    if (!handle_) {
        throw TransportError(TransportError::Kind::Other, CURLE_FAILED_INIT,
                             "cannot create a libcurl handle");
    }
    curl_slist* getList = nullptr;
    for (const auto& line : headerLines) {
        getList = appendLine(getList, line);
    }
    // libcurl would announce "Expect: 100-continue" for a large POST body.
    getList = appendLine(getList, "Expect:");
    getHeaders_.reset(getList);

    curl_slist* postList = nullptr;
    for (const auto& line : headerLines) {
        postList = appendLine(postList, line);
    }
    postList = appendLine(postList, "Content-Type: application/json");
    postList = appendLine(postList, "Expect:");
    postHeaders_.reset(postList);

    CURL* h = handle_.get();
    check(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_.get()), "error buffer");
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "no signals");
    check(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
          "HTTP/1.1");
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"), "protocols");
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"), "redirect protocols");
    check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L), "redirects");
    check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L), "redirect limit");
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "peer verification");
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "host verification");
    if (!caFile.empty()) {
        check(curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str()), "CA file");
        // Only the given bundle: a built-in CA folder would widen the trust.
        // A TLS backend without CA folders (Schannel on Windows) has none to
        // clear and answers "not built in", which is no failure here.
        const CURLcode noFolder = curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        if (noFolder != CURLE_NOT_BUILT_IN)
            check(noFolder, "CA folder");
    } else {
#ifdef _WIN32
        check(curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)),
              "system trust store");
#endif
    }
    check(curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L), "TCP keep-alive");
    check(curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 60L), "TCP keep-alive idle");
    check(curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 30L), "TCP keep-alive interval");
    // Decoding needs an Accept-Encoding setting; the custom header line of
    // the same name takes precedence on the wire, so exactly one goes out.
    check(curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""), "content decoding");
    check(curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 1L), "content decoding");
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody), "write callback");
}

CurlSession::~CurlSession() = default;
CurlSession::CurlSession(CurlSession&&) noexcept = default;
CurlSession& CurlSession::operator=(CurlSession&&) noexcept = default;

namespace {
CurlSession::BodySink gatherInto(std::string& body, std::size_t maxBodyBytes,
                                 const std::string& url) {
    return [&body, maxBodyBytes, &url](std::string_view piece) {
        if (piece.size() > maxBodyBytes - body.size()) {
            throw ReplyError(ReplyError::Kind::TooLarge,
                             "portal reply is larger than " + std::to_string(maxBodyBytes) +
                                 " bytes (" + url.substr(0, url.find('?')) + ")",
                             excerptOf(body));
        }
        body.append(piece);
    };
}
} // namespace

std::string CurlSession::get(const std::string& url, std::size_t maxBodyBytes) {
    std::string body;
    perform(url, nullptr, gatherInto(body, maxBodyBytes, url), jsonPieceSize, false);
    return body;
}

std::string CurlSession::post(const std::string& url, const std::string& jsonBody,
                              std::size_t maxBodyBytes) {
    std::string body;
    perform(url, &jsonBody, gatherInto(body, maxBodyBytes, url), jsonPieceSize, false);
    return body;
}

void CurlSession::stream(const std::string& url, const BodySink& sink, std::size_t pieceSize) {
    perform(url, nullptr, sink, std::max<std::size_t>(pieceSize, 1), true);
}

long CurlSession::responseCode() const {
    long code = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

void CurlSession::perform(const std::string& url, const std::string* postBody, const BodySink& sink,
                          std::size_t pieceSize, bool checkLength) {
    CURL* h = handle_.get();
    WriteTarget target{&sink, pieceSize, nullptr};
    errorBuffer_[0] = '\0';

    check(curl_easy_setopt(h, CURLOPT_URL, url.c_str()), "address");
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &target), "write target");
    if (postBody != nullptr) {
        check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, postHeaders_.get()), "headers");
        check(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(postBody->size())),
              "body size");
        check(curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->data()), "body");
    } else {
        check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, getHeaders_.get()), "headers");
        check(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L), "GET");
    }

    const CURLcode code = curl_easy_perform(h);
    // Nothing of this request may linger in the handle for the next one.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (postBody != nullptr) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
    }
    if (target.failure) {
        std::rethrow_exception(target.failure);
    }
    if (code != CURLE_OK) {
        throw transportErrorFor(code, errorBuffer_.get(), url);
    }
    if (checkLength) {
        curl_off_t announced = -1;
        curl_off_t received = 0;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &received);
        if (announced >= 0 && received != announced) {
            throw transportErrorFor(CURLE_PARTIAL_FILE,
                                    "received " + std::to_string(received) + " of " +
                                        std::to_string(announced) + " announced bytes",
                                    url);
        }
    }
}

} // namespace corvath::portal
