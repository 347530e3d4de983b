#include "os/CurlHandle.h"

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

CURLcode CurlHandle::perform() {
    errorBuffer_[0] = '\0';
    return curl_easy_perform(handle_.get());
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
