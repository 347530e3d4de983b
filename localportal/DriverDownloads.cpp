/*
 * Runs a local HTTPS server that hands out the files of one folder, whole or in deliberately
 * awkward ways. The constructor sets up TLS, registers two routes, binds a port and starts the
 * listening thread; both routes end in serve, which logs the request, loads the file and picks the
 * way of sending it. The destructor stops the server and joins the thread.
 */
#include "localportal/DriverDownloads.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace localportal {

namespace {

// Null means the file could not be opened; an empty file gives an empty string and is still
// served. The bytes are shared because the content providers run after serve has returned and must
// keep them alive.
std::shared_ptr<std::string> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    return std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>());
}

bool plainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name != "." && name != "..";
}

} // namespace

DriverDownloads::DriverDownloads(const TestCertificates& certificates, std::filesystem::path folder,
                                 std::filesystem::path logFile)
    : folder_(std::move(folder)), logFile_(std::move(logFile)),
      server_([&certificates](SSL_CTX& ctx) {
          SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
          return SSL_CTX_use_certificate(&ctx, certificates.serverCertificate()) == 1 &&
                 SSL_CTX_use_PrivateKey(&ctx, certificates.serverKey()) == 1 &&
                 SSL_CTX_check_private_key(&ctx) == 1;
      }) {
    if (!server_.is_valid())
        throw std::runtime_error("cannot set up TLS for the driver downloads");
    // Neither group matches a slash, so the routes do not overlap: /cut/a.zip comes here, /a.zip
    // goes to the one below.
    server_.Get(R"(/(cut|slow|unsized)/([^/]+))",
                [this](const httplib::Request& request, httplib::Response& response) {
                    serve(request, response, request.matches[2], request.matches[1]);
                });
    server_.Get(R"(/([^/]+))",
                [this](const httplib::Request& request, httplib::Response& response) {
                    serve(request, response, request.matches[1], "whole");
                });
    // Binding comes before the thread starts, so port() is settled once the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot listen for the driver downloads");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bound already, so a request queues until the loop accepts it; the wait
    // only keeps stop() from coming before the loop has begun.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DriverDownloads::~DriverDownloads() {
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

// Requests may be handled on several threads, so the lock keeps lines whole. The stream is a
// temporary, closed at the end of the statement, so the line is written out before the reply is
// made.
void DriverDownloads::log(const std::string& line) {
    std::lock_guard lock(logMutex_);
    std::ofstream(logFile_, std::ios::app) << line << "\n";
}

void DriverDownloads::serve(const httplib::Request& request, httplib::Response& response,
                            const std::string& name, const std::string& how) {
    log("GET " + request.path);
    const auto bytes = plainName(name) ? fileBytes(folder_ / name) : nullptr;
    if (!bytes) {
        response.status = 404;
        response.set_content("not here", "text/plain");
        return;
    }
    const std::string type = name.ends_with(".json") ? "application/json" : "application/zip";
    if (how == "whole") {
        response.set_content(*bytes, type);
        return;
    }
    if (how == "unsized") {
        // Chunked, so the reply carries no Content-Length.
        response.set_chunked_content_provider(
            type, [bytes](std::size_t offset, httplib::DataSink& sink) {
                // Paced a little, so that the client sees the body grow.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // offset counts the bytes already sent; once it reaches the size, done() ends the
                // chunked body.
                if (offset >= bytes->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(bytes->data() + offset,
                                  std::min<std::size_t>(bytes->size() - offset, 64 * 1024));
            });
        return;
    }
    const bool cut = how == "cut";
    response.set_content_provider(
        bytes->size(), type,
        [bytes, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // For a cut file of 40,000 bytes half is 20,000: pieces of 16,384 and 3,616 go out,
            // then the call at offset 20,000 returns false.
            const std::size_t half = bytes->size() / 2;
            if (cut && offset >= half)
                return false; // drops the connection with the body unfinished
            std::size_t piece = std::min<std::size_t>(length, 16 * 1024);
            if (cut)
                piece = std::min(piece, half - offset);
            if (!cut)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write(bytes->data() + offset, piece);
        });
}

} // namespace localportal
