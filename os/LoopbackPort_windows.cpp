/*
 * Lets the system pick a free port by binding a temporary socket to loopback, reads the number
 * back and closes the socket, all within a Winsock session of its own.
 */
#include "os/LoopbackPort.h"

#include <stdexcept>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

namespace corvath::os {

namespace {
// Pairs each successful WSAStartup with one WSACleanup. Winsock counts these calls, so ending this
// session leaves others in the process running; a copy would clean up twice.
class WinsockSession {
  public:
    WinsockSession() {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("cannot start Winsock");
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    ~WinsockSession() { ::WSACleanup(); }
};
} // namespace

unsigned short findFreeLoopbackPort() {
    // Must come before the first socket call, and is destroyed after the socket is closed, also
    // when an error is thrown.
    WinsockSession winsock;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        throw std::runtime_error("cannot open a socket (" + std::to_string(::WSAGetLastError()) +
                                 ")");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // Saved before closesocket, which may replace the last error.
    const int error = ::WSAGetLastError();
    ::closesocket(s);
    if (!ok)
        throw std::runtime_error("cannot find a free loopback port (" + std::to_string(error) +
                                 ")");
    return ntohs(address.sin_port);
}

} // namespace corvath::os
