#include "localportal/SessionStore.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <string_view>

namespace localportal {
namespace {

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        throw std::runtime_error("no random bytes for a session token");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : raw) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::vector<SessionCookie> SessionStore::open() {
    auto token = randomHex(24);
    {
        std::lock_guard lock(mutex_);
        tokens_.insert(token);
    }
    return {{tokenCookie, token}, {"XSRF-TOKEN", randomHex(16)}, {"Lang", "en"}};
}

bool SessionStore::accepts(const httplib::Request& request) const {
    std::lock_guard lock(mutex_);
    const auto count = request.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        const auto line = request.get_header_value("Cookie", i);
        std::string_view rest(line);
        while (!rest.empty()) {
            const auto end = rest.find(';');
            const auto pair = trimmed(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const auto equals = pair.find('=');
            if (equals == std::string_view::npos || pair.substr(0, equals) != tokenCookie) {
                continue;
            }
            if (tokens_.count(std::string(pair.substr(equals + 1))) != 0) {
                return true;
            }
        }
    }
    return false;
}

void SessionStore::closeAll() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

} // namespace localportal
