#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace localportal {

// Every request the three portal hosts received, oldest first, as close to
// what was sent as httplib lets us see it: the query as raw text, header
// names in the letter case sent, duplicate headers kept. httplib keeps
// headers in a multimap sorted by name, so the order of differently named
// headers on the wire is lost; same-named headers keep their order.
class Journal {
  public:
    void record(const std::string& host, const httplib::Request& request);

    // A request with a body is only readable once its handler runs. The
    // handler records it before answering, so a client that has its reply
    // finds the request in the journal; the logger, which runs after every
    // request, records those no handler took (recordIfNotYet).
    void recordFromHandler(const std::string& host, const httplib::Request& request);
    void recordIfNotYet(const std::string& host, const httplib::Request& request);
    nlohmann::json entries() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> entries_;
    // Requests being answered that a handler recorded already. httplib keeps
    // each connection's request in one place on its worker's stack, so the
    // address tells the logger's call for that request apart from others.
    std::set<const httplib::Request*> recordedByHandler_;
};

} // namespace localportal
