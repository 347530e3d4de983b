/*
 * Runs an HTTP server for tests on a loopback port that the system picks. start() binds on the
 * caller's thread, so the port is known before the listening thread exists, and returns once the
 * server runs; port() and url() are meaningful only from then on. The destructor stops the server
 * and then joins the thread, which uses this object until it ends.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvath::testing {

// A plain HTTP server on 127.0.0.1 for test pages, running on its own thread
// from construction to destruction. Routes are added through server() before
// start().
class LocalWebServer {
  public:
    LocalWebServer() = default;
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;
    ~LocalWebServer() {
        server_.stop();
        // The thread is not joinable if start() was never called or could not bind, and joining it
        // then would throw.
        if (thread_.joinable())
            thread_.join();
    }

    httplib::Server& server() { return server_; }

    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("cannot bind the test web server");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the test web server did not start listening within 10 s");
            std::this_thread::yield();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

} // namespace corvath::testing
