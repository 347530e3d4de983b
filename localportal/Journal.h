#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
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
    nlohmann::json entries() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> entries_;
};

} // namespace localportal
