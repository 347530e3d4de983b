/*
 * Stores the counter in the SSL context's app data, where the static callback OpenSSL calls finds
 * it again to add one per finished handshake.
 */
#include "localportal/HandshakeCounter.h"

namespace localportal {

void HandshakeCounter::attachTo(SSL_CTX& ctx) {
    SSL_CTX_set_app_data(&ctx, this);
    SSL_CTX_set_info_callback(&ctx, &HandshakeCounter::onInfo);
}

void HandshakeCounter::onInfo(const SSL* ssl, int where, int /*ret*/) {
    if ((where & SSL_CB_HANDSHAKE_DONE) == 0) {
        return;
    }
    auto* self = static_cast<HandshakeCounter*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (self != nullptr) {
        ++self->count_;
    }
}

} // namespace localportal
