#include "portal/CurlSession.h"

#include "portal/PortalError.h"

#include "os/CancelToken.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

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

// A setting libcurl refuses ends the request like any transport failure,
// so a step that talks to the portal still catches one family of errors.
template <typename Setup> void settingUp(Setup&& setup) {
    try {
        setup();
    } catch (const os::CurlSetupError& refused) {
        throw PortalTransportError(PortalTransportError::Kind::Other, refused.code(),
                                   std::string("cannot set up the HTTP client: ") + refused.what());
    }
}

std::vector<std::string> withLines(std::vector<std::string> lines,
                                   std::initializer_list<const char*> more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

} // namespace

CurlSession::CurlSession(const std::vector<std::string>& headerLines, const std::string& caFile,
                         const os::CancelToken& cancel, std::chrono::milliseconds requestTimeout)
    // libcurl would announce "Expect: 100-continue" for a large POST body.
    : cancel_(&cancel), getHeaders_(withLines(headerLines, {"Expect:"})),
      postHeaders_(withLines(headerLines, {"Content-Type: application/json", "Expect:"})) {
    settingUp([&] {
        os::CurlHandle& h = handle_;
        h.set(CURLOPT_NOSIGNAL, 1L);
        h.set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        h.httpsOnly(caFile, 20L);
        h.set(CURLOPT_TCP_KEEPALIVE, 1L);
        h.set(CURLOPT_TCP_KEEPIDLE, 60L);
        h.set(CURLOPT_TCP_KEEPINTVL, 30L);
        // A portal that holds a reply open must not hold the run for good.
        h.set(CURLOPT_TIMEOUT_MS, static_cast<long>(requestTimeout.count()));
        // Decoding needs an Accept-Encoding setting; the custom header line of
        // the same name takes precedence on the wire, so exactly one goes out.
        h.set(CURLOPT_ACCEPT_ENCODING, "");
        h.set(CURLOPT_HTTP_CONTENT_DECODING, 1L);
        h.set(CURLOPT_WRITEFUNCTION, &onBody);
    });
}

CurlSession::~CurlSession() = default;
CurlSession::CurlSession(CurlSession&&) noexcept = default;
CurlSession& CurlSession::operator=(CurlSession&&) noexcept = default;

namespace {
// Nothing of a request may linger in the handle for the next one, however
// the request ended.
class RequestSettings {
  public:
    RequestSettings(os::CurlHandle& handle, bool posts) : handle_(handle), posts_(posts) {}
    ~RequestSettings() {
        curl_easy_setopt(handle_.get(), CURLOPT_WRITEDATA, nullptr);
        if (posts_) {
            curl_easy_setopt(handle_.get(), CURLOPT_POSTFIELDS, nullptr);
        }
    }
    RequestSettings(const RequestSettings&) = delete;
    RequestSettings& operator=(const RequestSettings&) = delete;

  private:
    os::CurlHandle& handle_;
    bool posts_;
};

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
    return handle_.responseCode();
}

void CurlSession::perform(const std::string& url, const std::string* postBody, const BodySink& sink,
                          std::size_t pieceSize, bool checkLength) {
    os::CurlHandle& h = handle_;
    WriteTarget target{&sink, pieceSize, nullptr};
    const RequestSettings cleared(h, postBody != nullptr);
    settingUp([&] {
        h.set(CURLOPT_URL, url.c_str());
        h.set(CURLOPT_WRITEDATA, &target);
        if (postBody != nullptr) {
            h.set(CURLOPT_HTTPHEADER, postHeaders_.get());
            h.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
            h.set(CURLOPT_POSTFIELDS, postBody->data());
        } else {
            h.set(CURLOPT_HTTPHEADER, getHeaders_.get());
            h.set(CURLOPT_HTTPGET, 1L);
        }
    });

    // os::Cancelled once the program is closing: the transfer's failure,
    // a stopped body included, is the closing's doing then.
    const CURLcode code = h.perform(*cancel_);
    if (target.failure) {
        std::rethrow_exception(target.failure);
    }
    if (code != CURLE_OK) {
        throw transportErrorFor(code, h.failureText(code), url);
    }
    if (checkLength) {
        const curl_off_t announced = h.sizeInfo(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
        const curl_off_t received = h.sizeInfo(CURLINFO_SIZE_DOWNLOAD_T);
        if (announced >= 0 && received != announced) {
            throw transportErrorFor(CURLE_PARTIAL_FILE,
                                    "received " + std::to_string(received) + " of " +
                                        std::to_string(announced) + " announced bytes",
                                    url);
        }
    }
}

} // namespace corvath::portal
