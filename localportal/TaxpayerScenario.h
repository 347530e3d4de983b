#pragma once

#include "localportal/ScenarioStore.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace localportal {

// The running scenario as one taxpayer sees it; what a handler that serves a
// signed-in session reads from, so it cannot reach another taxpayer's part.
class TaxpayerScenario {
  public:
    TaxpayerScenario(const ScenarioStore& store, TaxpayerId taxpayer)
        : store_(&store), taxpayer_(std::move(taxpayer)) {}

    const TaxpayerId& taxpayer() const { return taxpayer_; }
    nlohmann::json member(const std::string& key) const { return store_->member(taxpayer_, key); }
    nlohmann::json snapshot() const { return store_->snapshot(taxpayer_); }

  private:
    const ScenarioStore* store_;
    TaxpayerId taxpayer_;
};

} // namespace localportal
