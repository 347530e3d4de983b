#include "localportal/SessionStore.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace localportal {
namespace {

std::vector<unsigned char> randomBytes(std::size_t count) {
    std::vector<unsigned char> raw(count);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
        throw std::runtime_error("no random bytes for a session token");
    }
    return raw;
}

std::string randomHex(std::size_t bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : randomBytes(bytes)) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

// A base64-looking token that always holds '+', '/' and '=', as the
// portal's tokens may, and a literal percent sequence: a client that
// percent-encodes, unquotes, quotes or trims a cookie value loses its session
// here every time instead of only on an unlucky day. 32 bytes leave one '='.
std::string randomToken() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto raw = randomBytes(32);
    std::string text;
    for (std::size_t i = 0; i < raw.size(); i += 3) {
        const unsigned chunk = raw[i] << 16 | (i + 1 < raw.size() ? raw[i + 1] << 8 : 0) |
                               (i + 2 < raw.size() ? raw[i + 2] : 0);
        const std::size_t present = std::min<std::size_t>(raw.size() - i, 3);
        for (std::size_t k = 0; k < 4; ++k) {
            text += k <= present ? alphabet[(chunk >> (18 - 6 * k)) & 0x3f] : '=';
        }
    }
    text[5] = '+';
    text[17] = '/';
    text.insert(29, "%252B");
    return text;
}

// httplib (0.11) percent-decodes every request header value before a handler
// sees it, so a token sent exactly and one sent percent-encoded would look
// alike if the token had no '%' of its own. With "%252B" in it, the exact
// token arrives as "%2B", an encoded one as "%252B" and an unquoted one as
// "+", so only the exact one matches what is kept here.
std::string asReceived(const std::string& token) {
    return httplib::detail::decode_url(token, false);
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

std::vector<SessionCookie> SessionStore::open(const TaxpayerId& taxpayer) {
    auto token = randomToken();
    {
        std::lock_guard lock(mutex_);
        tokens_.insert_or_assign(asReceived(token), taxpayer);
    }
    return {{tokenCookie, token}, {"XSRF-TOKEN", randomHex(16)}, {"Lang", "en"}};
}

std::optional<TaxpayerId> SessionStore::taxpayerOf(const httplib::Request& request) const {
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
            if (auto found = tokens_.find(std::string(pair.substr(equals + 1)));
                found != tokens_.end()) {
                return found->second;
            }
        }
    }
    return std::nullopt;
}

void SessionStore::closeAll() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

} // namespace localportal
