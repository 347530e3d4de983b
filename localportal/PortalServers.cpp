#include "localportal/PortalServers.h"

#include "localportal/Envelope.h"
#include "localportal/Gstr2bApi.h"
#include "localportal/LitigationApi.h"
#include "localportal/ReturnsApi.h"
#include "localportal/ScriptedReply.h"
#include "localportal/SignedInTaxpayer.h"

#include <iostream>
#include <string_view>

namespace localportal {
namespace {

// Worker threads per host. A browser keeps up to six connections open per
// host and each idle keep-alive connection holds a worker, so the default of
// one per core would starve a second browser or the API client.
constexpr std::size_t workersPerHost = 32;

// Requests under these paths are the JSON API and the document download:
// they need a signed-in session. The pages check their own.
bool needsSession(const std::string& path) {
    static constexpr std::string_view prefixes[] = {
        "/services/api/", "/returns/auth/api/", "/returns2/auth/api/", "/gstr2b/auth/api/",
        "/master/",       "/litserv/auth/api/", "/downloadhb/",
    };
    for (auto prefix : prefixes) {
        // substr() cuts at the end of a shorter path, so "/" is compared as "/" and simply fails
        // to match. The prefixes end in a slash: "/master/allstates" needs a session, "/master"
        // alone does not.
        if (std::string_view(path).substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

// The methods after whose pre-routing httplib reads a body.
bool carriesBody(const httplib::Request& req) {
    return req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
           req.method == "DELETE" || req.method == "PRI";
}

std::string journalText(const nlohmann::json& value) {
    // By default dump() throws on text that is not valid UTF-8, and journal entries come from what
    // clients sent. With replace, such bytes become U+FFFD and the rest stays readable.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

const char* PortalServers::roleName(Host host) {
    switch (host) {
    case Services:
        return "services";
    case Returns:
        return "returns";
    default:
        return "gstr2b";
    }
}

// Each host's setup callback runs inside the SSLServer constructor, so it may hold the
// certificates by reference. The API handlers are registered here, before any port is known; the
// pages have to wait for start().
PortalServers::PortalServers(const TestCertificates& certificates, ScenarioStore& scenario,
                             SessionStore& sessions, PageRegistration registerPages)
    : scenario_(scenario), sessions_(sessions), registerPages_(std::move(registerPages)) {
    for (int h = 0; h < HostCount; ++h) {
        auto& counter = handshakes_[h];
        hosts_[h] = std::make_unique<httplib::SSLServer>([&certificates, &counter](SSL_CTX& ctx) {
            SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
            // OpenSSL returns 1 for success. The last call checks that the key belongs to the
            // certificate, so a mismatch shows up here and not at the first handshake. Returning
            // false leaves the server invalid, which is_valid() reports below.
            if (SSL_CTX_use_certificate(&ctx, certificates.serverCertificate()) != 1 ||
                SSL_CTX_use_PrivateKey(&ctx, certificates.serverKey()) != 1 ||
                SSL_CTX_check_private_key(&ctx) != 1) {
                return false;
            }
            // handshakes_ is declared before hosts_ and so destroyed after it: the counter
            // outlives the TLS context it is attached to.
            counter.attachTo(ctx);
            return true;
        });
        if (!hosts_[h]->is_valid()) {
            throw ServerError(std::string("cannot set up TLS for the ") + roleName(Host(h)) +
                              " host");
        }
        configureHost(Host(h));
    }
    control_.set_tcp_nodelay(true);
    registerControl();
}

// stop() may give up after its two seconds with threads still running. The joins then wait without
// a limit, because destroying a joinable std::thread ends the program and the threads still use
// the servers and running_.
PortalServers::~PortalServers() {
    stop(std::chrono::seconds(2));
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void PortalServers::configureHost(Host host) {
    auto& server = *hosts_[host];
    // A client that keeps its connection must be able to send hundreds of
    // requests over it; httplib would close it after five.
    server.set_keep_alive_max_count(100000);
    server.set_keep_alive_timeout(30);
    server.set_write_timeout(30);
    // Small replies go out at once instead of waiting on the client's
    // delayed ACK, which costs tens of milliseconds a request.
    server.set_tcp_nodelay(true);
    // httplib calls this when the server starts to listen and takes ownership of the queue it
    // returns.
    server.new_task_queue = [] { return new httplib::ThreadPool(workersPerHost); };

    // A copy for the lambdas below, which outlive this call.
    const std::string role = roleName(host);
    // httplib reads a request's body only after the pre-routing handler, and
    // only for the methods that carry one. So requests without a body are
    // journaled and answered (refusal, script) before routing; those with a
    // body are journaled and answered by answerEarly() in the handlers once
    // the body is read, and the logger journals any that no handler took.
    server.set_pre_routing_handler(
        [this, role](const httplib::Request& req, httplib::Response& res) {
            if (carriesBody(req)) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            // Journaled before it is answered, so refused and scripted requests appear in the
            // journal too.
            journal_.record(role, req);
            return answerEarly(req, res) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
        });
    server.set_logger([this, role](const httplib::Request& req, const httplib::Response&) {
        if (carriesBody(req)) {
            journal_.recordIfNotYet(role, req);
        }
    });

    const EarlyAnswer early = [this, role](const httplib::Request& req, httplib::Response& res) {
        journal_.recordFromHandler(role, req);
        return answerEarly(req, res);
    };
    // Only the litigation API is handed the early answer. The returns API registers nothing but
    // GET routes, and the hook above has dealt with those before routing.
    switch (host) {
    case Services:
        registerLitigationApi(server, scenario_, sessions_, early);
        break;
    case Returns:
        registerReturnsApi(server, scenario_, sessions_);
        break;
    default:
        registerGstr2bApi(server, scenario_, sessions_);
        break;
    }
}

// True means that res is complete and the caller must not touch it. The session check comes first,
// so a refused request never asks the store for a scripted reply. Without a session,
// "/returns/auth/api/dropdown" is refused, while a page outside the prefixes goes on to the top
// level's script.
bool PortalServers::answerEarly(const httplib::Request& req, httplib::Response& res) {
    const auto taxpayer = signedInTaxpayer(req, scenario_, sessions_);
    if (needsSession(req.path) && !taxpayer) {
        refuseUnsignedRequest(scenario_, res);
        return true;
    }
    // A request without a session (a page before the sign-in) takes the top
    // level's script.
    auto reply =
        scenario_.nextReply(taxpayer ? taxpayer->taxpayer() : TaxpayerId::topLevel(), req.path);
    // Null stands for no script: the request's own handler, or a fallback, answers.
    if (reply.is_null()) {
        return false;
    }
    try {
        sendScriptedReply(reply, res);
    } catch (const std::exception& error) {
        std::cerr << "localportal: bad scripted reply for " << req.path << ": " << error.what()
                  << std::endl;
        // The failed attempt may have set part of the response, so status, headers and body are
        // all set anew. The request still counts as answered, which keeps a handler from writing
        // over the error.
        res.status = 500;
        res.headers.clear();
        res.set_content(std::string("bad scripted reply: ") + error.what(), "text/plain");
    }
    return true;
}

// httplib tries handlers in the order of their registration and ".*" matches every path, so a
// handler added after this call for one of these four methods would not be reached. GET needs no
// fallback: the hook has already run for it, and httplib gives the 404 itself.
void PortalServers::registerFallbacks(httplib::Server& server, const std::string& role) {
    // Requests with a body that no handler serves still get their script, or
    // the refusal, before the 404.
    auto fallback = [this, role](const httplib::Request& req, httplib::Response& res) {
        journal_.recordFromHandler(role, req);
        if (!answerEarly(req, res)) {
            res.status = 404;
        }
    };
    server.Post(".*", fallback);
    server.Put(".*", fallback);
    server.Patch(".*", fallback);
    server.Delete(".*", fallback);
}

// The control server gets neither the pre-routing hook nor the logger, so reading or clearing the
// journal leaves no entry in it.
void PortalServers::registerControl() {
    auto& server = control_;
    server.Get("/journal", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(journalText(journal_.entries()), "application/json");
    });
    server.Post("/journal/clear", [this](const httplib::Request&, httplib::Response& res) {
        journal_.clear();
        res.set_content("{}", "application/json");
    });
    server.Get("/handshakes", [this](const httplib::Request&, httplib::Response& res) {
        nlohmann::json counts = {{"services", handshakes_[Services].count()},
                                 {"returns", handshakes_[Returns].count()},
                                 {"gstr2b", handshakes_[Gstr2b].count()}};
        res.set_content(counts.dump(), "application/json");
    });
    server.Get("/scenario", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(journalText(scenario_.snapshot()), "application/json");
    });
    server.Post("/scenario", [this](const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, malformed text parses to a discarded value. That is not an
        // object either, so one check covers bad JSON and JSON of the wrong kind.
        auto scenario = nlohmann::json::parse(req.body, nullptr, false);
        if (!scenario.is_object()) {
            res.status = 400;
            res.set_content(R"({"error":"the scenario must be a JSON object"})",
                            "application/json");
            return;
        }
        try {
            scenario_.replace(std::move(scenario));
        } catch (const ScenarioError& error) {
            res.status = 400;
            res.set_content(nlohmann::json({{"error", error.what()}}).dump(), "application/json");
            return;
        }
        res.set_content("{}", "application/json");
    });
    server.Post("/session", [this](const httplib::Request& req, httplib::Response& res) {
        const auto taxpayer = sessionTaxpayer(req, res);
        // The error reply is already in res.
        if (!taxpayer) {
            return;
        }
        nlohmann::json cookies = nlohmann::json::array();
        // The cookies go out as a JSON array of name and value pairs in the body, not as
        // Set-Cookie headers; the caller has to put them into its own requests.
        for (const auto& cookie : sessions_.open(*taxpayer)) {
            cookies.push_back({{"name", cookie.name}, {"value", cookie.value}});
        }
        res.set_content(cookies.dump(), "application/json");
    });
    server.Post("/sessions/clear", [this](const httplib::Request&, httplib::Response& res) {
        sessions_.closeAll();
        res.set_content("{}", "application/json");
    });
}

// The parameter wins over the body: with "?username=" present but empty the body is not read and
// the top level is chosen. On an empty result res already holds the error.
std::optional<TaxpayerId> PortalServers::sessionTaxpayer(const httplib::Request& req,
                                                         httplib::Response& res) const {
    auto refuse = [&res](int status, const std::string& why) {
        res.status = status;
        res.set_content(nlohmann::json({{"error", why}}).dump(), "application/json");
        return std::nullopt;
    };
    std::string username;
    if (req.has_param("username")) {
        username = req.get_param_value("username");
    } else if (!req.body.empty()) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) {
            return refuse(400, "the body of POST /session is a JSON object or nothing");
        }
        const auto named = body.find("username");
        // A missing "username" is allowed and falls through to the top level. Any other type is
        // refused here, since get<std::string>() would throw on it.
        if (named != body.end() && !named->is_string()) {
            return refuse(400, "\"username\" is text");
        }
        if (named != body.end()) {
            username = named->get<std::string>();
        }
    }
    if (username.empty()) {
        return TaxpayerId::topLevel();
    }
    if (auto taxpayer = scenario_.taxpayerNamed(username)) {
        return taxpayer;
    }
    return refuse(404, "no taxpayer of the scenario has the user name " + username);
}

// All four ports are bound before a thread starts, so a port that is taken throws while nothing is
// being served yet.
PortNumbers PortalServers::start(const PortNumbers& wanted) {
    auto bind = [](httplib::Server& server, int port, const char* role) {
        // Brings httplib's two calls to one form: a wanted port of 8443 gives 8443 or -1, and 0
        // gives the port the system chose or a value that is not positive.
        const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                    : (server.bind_to_port("127.0.0.1", port) ? port : -1);
        if (bound <= 0) {
            throw ServerError(std::string("cannot bind the ") + role + " port on 127.0.0.1" +
                              (port ? " to " + std::to_string(port) : std::string()));
        }
        return bound;
    };
    PortNumbers ports;
    ports.services = bind(*hosts_[Services], wanted.services, "services");
    ports.returns = bind(*hosts_[Returns], wanted.returns, "returns");
    ports.gstr2b = bind(*hosts_[Gstr2b], wanted.gstr2b, "gstr2b");
    ports.control = bind(control_, wanted.control, "control");

    // The pages come after the API handlers of the constructor, so an API route wins where both
    // match a path.
    registerPages_(*hosts_[Services], *hosts_[Returns], scenario_, sessions_, ports);
    // Last, so that every other handler comes first.
    for (Host host : {Services, Returns, Gstr2b}) {
        registerFallbacks(*hosts_[host], roleName(host));
    }

    std::vector<httplib::Server*> all = {hosts_[Services].get(), hosts_[Returns].get(),
                                         hosts_[Gstr2b].get(), &control_};
    for (auto* server : all) {
        // Counted before the thread exists. If the thread did it, a stop() right after start()
        // could read zero and report an end before the loops had begun.
        ++running_;
        threads_.emplace_back([this, server] {
            server->listen_after_bind();
            --running_;
        });
    }
    return ports;
}

// All servers are told to stop before the wait begins, so they share one grace period. std::thread
// has no join with a time limit, hence the polling of running_. After false the threads remain
// unjoined, and a later stop() or the destructor joins them.
bool PortalServers::stop(std::chrono::milliseconds grace) {
    for (auto& host : hosts_) {
        host->stop();
    }
    control_.stop();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (running_.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running_.load() > 0) {
        return false;
    }
    // The counter is lowered as the last step of each thread, so these joins return almost at
    // once. A second call finds nothing left to join.
    for (auto& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    return true;
}

} // namespace localportal
