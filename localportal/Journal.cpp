/*
 * Turns each parsed request into a JSON entry and keeps the entries in arrival order of their
 * recording, under one mutex. A handler's recordFromHandler leaves the request's address behind,
 * and the later recordIfNotYet for the same request takes it away instead of recording twice.
 */
#include "localportal/Journal.h"

#include <array>

namespace localportal {
namespace {

// httplib adds these to every request it parses; a client never sent them.
bool addedByServer(const httplib::Request& request, const std::string& name,
                   const std::string& value) {
    // The value is compared as well as the name, so a header of this name that a client sent with
    // another value stays in the journal.
    if (name == "REMOTE_ADDR") {
        return value == request.remote_addr;
    }
    if (name == "REMOTE_PORT") {
        return value == std::to_string(request.remote_port);
    }
    if (name == "LOCAL_ADDR") {
        return value == request.local_addr;
    }
    if (name == "LOCAL_PORT") {
        return value == std::to_string(request.local_port);
    }
    return false;
}

} // namespace

void Journal::record(const std::string& host, const httplib::Request& request) {
    const auto question = request.target.find('?');
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : request.headers) {
        if (!addedByServer(request, name, value)) {
            headers.push_back({name, value});
        }
    }
    nlohmann::json entry = {
        {"host", host},
        {"method", request.method},
        {"path", request.target.substr(0, question)},
        {"query", question == std::string::npos ? "" : request.target.substr(question + 1)},
        {"has_query", question != std::string::npos},
        {"headers", std::move(headers)},
        // Bodies are recorded byte for byte; invalid UTF-8 is replaced only
        // when the journal is turned into text.
        {"body", request.body},
    };
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

nlohmann::json Journal::entries() const {
    std::lock_guard lock(mutex_);
    return nlohmann::json(entries_);
}

void Journal::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void Journal::recordFromHandler(const std::string& host, const httplib::Request& request) {
    {
        // The inner scope releases the mutex before record locks it again; std::mutex is not
        // recursive, so holding it across the call would deadlock.
        std::lock_guard lock(mutex_);
        recordedByHandler_.insert(&request);
    }
    record(host, request);
}

void Journal::recordIfNotYet(const std::string& host, const httplib::Request& request) {
    {
        std::lock_guard lock(mutex_);
        // Erasing also forgets the address, which the next request on that worker may reuse; left
        // behind, it would keep that request out of the journal.
        if (recordedByHandler_.erase(&request) > 0) {
            return;
        }
    }
    record(host, request);
}

} // namespace localportal
