/*
 * Answers HTTPS requests on a loopback port, using a certificate issued by a test root, and stores
 * the bytes of each one. The constructor finishes the TLS context and the listening socket before
 * it starts the thread that runs serve(). That thread handles one connection at a time and waits
 * in 50 ms steps, so it soon notices the stop flag. The stored requests are the data both threads
 * touch while it runs, guarded by the mutex.
 */
#include "CapturingTlsServer.h"

#include "TestCertificateAuthority.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace corvath::portal::testing {

CapturingTlsServer::CapturingTlsServer(std::string replyBody) : replyBody_(std::move(replyBody)) {
    const TestCertificateAuthority authority("Corvath capture test root");
    authority.writeCertificate(caFile());
    const auto identity = authority.issueForLoopback();

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    context_ = context;
    if (context == nullptr || SSL_CTX_use_certificate(context, identity.certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, identity.key.get()) != 1) {
        throw std::runtime_error("cannot set up the capture server's TLS");
    }

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname() then
    // reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen for the capture server");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the context and the listener without any lock.
    thread_ = std::thread([this] { serve(); });
}

CapturingTlsServer::~CapturingTlsServer() {
    stopping_ = true;
    // The join must come before the two releases below: until serve() returns it may still be
    // using the socket or the context.
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::vector<std::string> CapturingTlsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void CapturingTlsServer::serve() {
    // One client at a time, as many requests on its connection as it sends.
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        SSL* tls = SSL_new(static_cast<SSL_CTX*>(context_));
        SSL_set_fd(tls, client);
        if (SSL_accept(tls) == 1) {
            std::string pending;
            char buffer[4096];
            while (!stopping_) {
                const auto headEnd = pending.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    std::size_t bodyLength = 0;
                    const auto lengthAt = pending.find("\r\nContent-Length: ");
                    // A match beyond the head lies in the body or in a following request, so it
                    // must not set this body's length.
                    if (lengthAt != std::string::npos && lengthAt < headEnd) {
                        // 18 is the length of the searched text, counting its leading CRLF and the
                        // final blank.
                        bodyLength = std::stoul(pending.substr(lengthAt + 18));
                    }
                    if (pending.size() >= headEnd + 4 + bodyLength) {
                        {
                            std::lock_guard lock(mutex_);
                            // Stored before the reply is written, so a client that has its answer
                            // already finds its request in requests().
                            requests_.push_back(pending.substr(0, headEnd + 4 + bodyLength));
                        }
                        // Bytes past this request stay in pending; the loop looks for another
                        // complete request there before it reads again.
                        pending.erase(0, headEnd + 4 + bodyLength);
                        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: "
                                                  "application/json\r\nContent-Length: " +
                                                  std::to_string(replyBody_.size()) + "\r\n\r\n" +
                                                  replyBody_;
                        SSL_write(tls, reply.data(), static_cast<int>(reply.size()));
                        continue;
                    }
                }
                pollfd readable{client, POLLIN, 0};
                // Bytes that OpenSSL has already decrypted no longer show on the socket, so
                // polling alone could wait while data is at hand.
                if (SSL_pending(tls) == 0 && ::poll(&readable, 1, 50) <= 0) {
                    continue;
                }
                const int got = SSL_read(tls, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                pending.append(buffer, static_cast<std::size_t>(got));
            }
        }
        SSL_free(tls);
        ::close(client);
    }
}

} // namespace corvath::portal::testing
