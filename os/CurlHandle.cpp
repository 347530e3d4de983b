#include "os/CurlHandle.h"

#include "os/CancelToken.h"

#include <cstdio>
#include <new>

namespace corvath::os {

namespace {
std::string setupMessage(const std::string& option, CURLcode code) {
    const std::string what =
        option.empty() ? "cannot create a libcurl handle" : "libcurl refused the option " + option;
    return what + ": " + curl_easy_strerror(code);
}
} // namespace

CurlSetupError::CurlSetupError(std::string option, CURLcode code)
    : std::runtime_error(setupMessage(option, code)), option_(std::move(option)), code_(code) {}

std::string curlOptionName(CURLoption option) {
    if (const curl_easyoption* known = curl_easy_option_by_id(option); known != nullptr)
        return std::string("CURLOPT_") + known->name;
    return "CURLOPT #" + std::to_string(static_cast<int>(option));
}

CurlHeaderList::CurlHeaderList(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        append(line);
}

void CurlHeaderList::append(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_.get(), line.c_str());
    if (grown == nullptr)
        throw std::bad_alloc();
    // libcurl linked the line onto the list it was given (or started one
    // when it was empty): the head it returns owns them all.
    [[maybe_unused]] curl_slist* linked = list_.release();
    list_.reset(grown);
}

CurlHandle::CurlHandle() : handle_(curl_easy_init()), errorBuffer_(new char[CURL_ERROR_SIZE]()) {
    if (!handle_)
        throw CurlSetupError({}, CURLE_FAILED_INIT);
    set(CURLOPT_ERRORBUFFER, errorBuffer_.get());
}

void CurlHandle::check(CURLoption option, CURLcode code) {
    if (code != CURLE_OK)
        throw CurlSetupError(curlOptionName(option), code);
}

void CurlHandle::trustOnly(const std::string& caFile) {
    set(CURLOPT_CAINFO, caFile.c_str());
    // A TLS backend without CA folders (Schannel on Windows) answers
    // CURLE_NOT_BUILT_IN here. It has no folder to widen the trust with, so
    // the CA file alone already holds: that one refusal is no failure.
    const CURLcode cleared = curl_easy_setopt(handle_.get(), CURLOPT_CAPATH, nullptr);
    if (cleared != CURLE_NOT_BUILT_IN)
        check(CURLOPT_CAPATH, cleared);
}

void CurlHandle::httpsOnly(const std::string& caFile, long maxRedirects) {
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, maxRedirects);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        trustOnly(caFile);
    } else {
#ifdef _WIN32
        set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
}

CURLcode CurlHandle::perform() {
    errorBuffer_[0] = '\0';
    return curl_easy_perform(handle_.get());
}

namespace {
struct ProgressTarget {
    const CancelToken* cancel;
    const CurlHandle::ProgressObserver* observer;
};

// libcurl's progress callback: a non-zero answer aborts the transfer.
int stopWhenCancelled(void* target, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    const auto* progress = static_cast<const ProgressTarget*>(target);
    if (progress->cancel->cancelled())
        return 1;
    if (progress->observer != nullptr && *progress->observer)
        (*progress->observer)(received, total);
    return 0;
}

// The easy handle is in the multi handle for one transfer only, and the
// progress callback, which points at the caller's token, goes with it.
class MultiTransfer {
  public:
    MultiTransfer(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {}
    ~MultiTransfer() {
        curl_multi_remove_handle(multi_, easy_);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, nullptr);
    }
    MultiTransfer(const MultiTransfer&) = delete;
    MultiTransfer& operator=(const MultiTransfer&) = delete;

  private:
    CURLM* multi_;
    CURL* easy_;
};

void copyInto(char* buffer, const char* text) {
    std::snprintf(buffer, CURL_ERROR_SIZE, "%s", text);
}
} // namespace

CURLcode CurlHandle::perform(const CancelToken& cancel) {
    return perform(cancel, ProgressObserver());
}

CURLcode CurlHandle::perform(const CancelToken& cancel, const ProgressObserver& progress) {
    errorBuffer_[0] = '\0';
    cancel.throwIfCancelled();
    if (!multi_) {
        multi_.reset(curl_multi_init());
        if (!multi_)
            throw CurlSetupError({}, CURLE_FAILED_INIT);
    }
    set(CURLOPT_XFERINFOFUNCTION, &stopWhenCancelled);
    ProgressTarget target{&cancel, &progress};
    set(CURLOPT_XFERINFODATA, &target);
    set(CURLOPT_NOPROGRESS, 0L);
    if (const CURLMcode added = curl_multi_add_handle(multi_.get(), handle_.get());
        added != CURLM_OK) {
        curl_easy_setopt(handle_.get(), CURLOPT_NOPROGRESS, 1L);
        copyInto(errorBuffer_.get(), curl_multi_strerror(added));
        return CURLE_FAILED_INIT;
    }
    const MultiTransfer transfer(multi_.get(), handle_.get());
    // curl_multi_wakeup is the one call libcurl allows from another thread.
    const auto wake = cancel.whenCancelled([multi = multi_.get()] { curl_multi_wakeup(multi); });

    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        CURLMcode step = curl_multi_perform(multi_.get(), &running);
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle_.get()) {
                result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        // Not left to the progress callback alone: a newer libcurl may skip
        // a silent transfer when woken.
        if (step == CURLM_OK && cancel.cancelled())
            result = CURLE_ABORTED_BY_CALLBACK;
        else if (step == CURLM_OK)
            step = curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
        if (step != CURLM_OK) {
            copyInto(errorBuffer_.get(), curl_multi_strerror(step));
            result = CURLE_RECV_ERROR;
        }
        done = result != CURLE_OK;
    }
    if (result != CURLE_OK && cancel.cancelled())
        throw Cancelled();
    return result;
}

std::string CurlHandle::failureText(CURLcode code) const {
    return errorBuffer_[0] != '\0' ? std::string(errorBuffer_.get()) : curl_easy_strerror(code);
}

long CurlHandle::responseCode() const {
    long code = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

curl_off_t CurlHandle::sizeInfo(CURLINFO info) const {
    curl_off_t size = -1;
    if (curl_easy_getinfo(handle_.get(), info, &size) != CURLE_OK)
        return -1;
    return size;
}

} // namespace corvath::os
