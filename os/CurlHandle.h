#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::os {

class CancelToken;

// libcurl refused to make a handle, or refused an option. `option()` names the
// option as libcurl spells it ("CURLOPT_CAINFO"); it is empty when the handle
// itself could not be made. A refused option is a fault of the build (a
// feature libcurl lacks) or of the program, never of the peer, so the caller
// rarely handles it: it ends the request like any failure.
class CurlSetupError : public std::runtime_error {
  public:
    CurlSetupError(std::string option, CURLcode code);

    const std::string& option() const { return option_; }
    CURLcode code() const { return code_; }

  private:
    std::string option_;
    CURLcode code_;
};

// "CURLOPT_" followed by libcurl's name of the option, or its number when this
// libcurl does not know it.
std::string curlOptionName(CURLoption option);

// Header lines in libcurl's list form. Move-only; the list is freed with it.
class CurlHeaderList {
  public:
    CurlHeaderList() = default;
    explicit CurlHeaderList(const std::vector<std::string>& lines);

    // Throws std::bad_alloc when libcurl cannot grow the list.
    void append(const std::string& line);
    curl_slist* get() const { return list_.get(); }

  private:
    struct Free {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, Free> list_;
};

// One libcurl easy handle with its error buffer. Every option goes through
// set(), which throws CurlSetupError naming the option when libcurl refuses
// it, so no setting is silently lost. Move-only; one thread at a time.
// curl_global_init is the program's business, done once in main.
class CurlHandle {
  public:
    // CurlSetupError when libcurl cannot make a handle.
    CurlHandle();

    template <typename Value> void set(CURLoption option, Value value) {
        check(option, curl_easy_setopt(handle_.get(), option, value));
    }

    // Peer certificates are checked against `caFile` alone: the CA folder
    // that libcurl may have built in would widen the trust.
    void trustOnly(const std::string& caFile);
    // The program's rules for HTTPS, for the driver's downloads and the
    // portal alike: HTTPS alone, also where a redirect leads (at most
    // `maxRedirects` of them), the peer's certificate and name checked
    // against `caFile`, or against the system's store when it is empty.
    void httpsOnly(const std::string& caFile, long maxRedirects);

    // Runs the transfer set up so far; the error buffer is cleared first.
    CURLcode perform();
    // As perform(), but the transfer ends within moments of a cancel of
    // `cancel`, also one waiting on a peer that sends nothing: throws
    // Cancelled then, and for a transfer that failed once `cancel` was
    // cancelled (its failure is the cancel's doing). Already cancelled, it
    // sends nothing. A handle keeps its connections for the next request of
    // the same kind; mixing the two kinds on one handle costs a reconnect.
    CURLcode perform(const CancelToken& cancel);
    // Bytes received so far and the size announced (0 while unknown), told
    // as libcurl reports progress, on the performing thread. It must not
    // throw.
    using ProgressObserver = std::function<void(curl_off_t received, curl_off_t total)>;
    // As perform(cancel), telling `progress` how the download goes.
    CURLcode perform(const CancelToken& cancel, const ProgressObserver& progress);
    // libcurl's own words on the last failure, else its general text for
    // `code`.
    std::string failureText(CURLcode code) const;

    // The HTTP status of the reply being received or of the last one; 0
    // before any reply.
    long responseCode() const;
    // A size in bytes: CURLINFO_CONTENT_LENGTH_DOWNLOAD_T and the like; -1
    // when libcurl does not know it.
    curl_off_t sizeInfo(CURLINFO info) const;

    CURL* get() const { return handle_.get(); }

  private:
    static void check(CURLoption option, CURLcode code);

    struct Cleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    // CURLM and CURL are the same type to C++, so a deleter of its own.
    struct MultiCleanup {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    std::unique_ptr<CURL, Cleanup> handle_;
    // The cancellable transfers' own driver, made at the first of them: a
    // cancel wakes its wait at once, where curl_easy_perform would look at
    // the progress callback only about once a second while the peer is
    // silent. It keeps their connections open between requests.
    std::unique_ptr<CURLM, MultiCleanup> multi_;
    // On the heap so that the address libcurl holds survives a move.
    std::unique_ptr<char[]> errorBuffer_;
};

} // namespace corvath::os
