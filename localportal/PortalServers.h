#pragma once

#include "localportal/EarlyAnswer.h"
#include "localportal/HandshakeCounter.h"
#include "localportal/Journal.h"
#include "localportal/PortNumbers.h"
#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"
#include "localportal/TestCertificates.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace localportal {

class ServerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Registers the browser-facing pages on the services and returns hosts,
// once their ports are known (registerPages in Pages.h).
using PageRegistration =
    std::function<void(httplib::Server& services, httplib::Server& returns, ScenarioStore& scenario,
                       SessionStore& sessions, const PortNumbers& ports)>;

// The three portal hosts over HTTPS and the plain control endpoint, all on
// 127.0.0.1, each served by its own thread once start() is called: the JSON
// API, the control endpoint, and the pages that `registerPages` adds.
class PortalServers {
  public:
    PortalServers(const TestCertificates& certificates, ScenarioStore& scenario,
                  SessionStore& sessions, PageRegistration registerPages);
    ~PortalServers();
    PortalServers(const PortalServers&) = delete;
    PortalServers& operator=(const PortalServers&) = delete;

    // Binds every server (port 0 means any free port) and starts serving.
    // Connections that arrive before the accept loops run wait in the
    // listen backlog, so the ports are usable as soon as this returns.
    PortNumbers start(const PortNumbers& wanted);

    // Stops accepting, then waits up to grace for the open connections to
    // end. True when every server thread ended in time.
    bool stop(std::chrono::milliseconds grace);

  private:
    enum Host { Services, Returns, Gstr2b, HostCount };
    static const char* roleName(Host host);

    void configureHost(Host host);
    void registerControl();
    void registerFallbacks(httplib::Server& server, const std::string& role);
    // Refuses a request to the API without a session, or answers it with its
    // scripted reply; false when the request's own handler is to answer.
    bool answerEarly(const httplib::Request& req, httplib::Response& res);
    // The taxpayer a control request opens a session for: the one its
    // "username" names (query or JSON body), else the top level. None when
    // the request was answered with an error instead.
    std::optional<TaxpayerId> sessionTaxpayer(const httplib::Request& req,
                                              httplib::Response& res) const;

    ScenarioStore& scenario_;
    SessionStore& sessions_;
    PageRegistration registerPages_;
    Journal journal_;
    std::array<HandshakeCounter, HostCount> handshakes_;
    std::array<std::unique_ptr<httplib::SSLServer>, HostCount> hosts_;
    httplib::Server control_;
    std::vector<std::thread> threads_;
    std::atomic<int> running_{0};
};

} // namespace localportal
