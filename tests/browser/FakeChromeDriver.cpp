// A stand-in for ChromeDriver that misbehaves on request and writes every
// request it gets, one line each, to the file in FAKE_DRIVER_LOG. Modes
// (FAKE_DRIVER_MODE): "polite" opens sessions and shuts down on /shutdown;
// "silent" is ready but never answers New Session.

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string environmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

void record(const std::string& line) {
    std::ofstream(environmentOr("FAKE_DRIVER_LOG", "/dev/null"), std::ios::app) << line << '\n';
}

void answer(httplib::Response& res, const std::string& valueJson) {
    res.set_content("{\"value\":" + valueJson + "}", "application/json");
}

} // namespace

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--port=", 0) == 0)
            port = std::stoi(arg.substr(7));
    }
    const std::string mode = environmentOr("FAKE_DRIVER_MODE", "polite");
    httplib::Server server;
    server.set_logger([](const httplib::Request& req, const httplib::Response&) {
        if (req.path != "/status")
            record(req.method + " " + req.path);
    });
    server.Get("/status", [](const httplib::Request&, httplib::Response& res) {
        answer(res, R"({"ready":true,"message":"fake"})");
    });
    server.Post("/session", [&](const httplib::Request&, httplib::Response& res) {
        if (mode == "silent") {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
        answer(res, R"({"sessionId":"fake-session","capabilities":{}})");
    });
    server.Post(R"(/session/[^/]+/.*)",
                [](const httplib::Request&, httplib::Response& res) { answer(res, "null"); });
    server.Delete(R"(/session/[^/]+)",
                  [](const httplib::Request&, httplib::Response& res) { answer(res, "null"); });
    server.Get("/shutdown", [&](const httplib::Request&, httplib::Response& res) {
        answer(res, "null");
        // Once the answer is out; stopping the server instead would wait for
        // the client's idle keep-alive connections to time out.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            record("exited by itself");
            std::_Exit(0);
        }).detach();
    });
    server.listen("127.0.0.1", port);
    return 1;
}
