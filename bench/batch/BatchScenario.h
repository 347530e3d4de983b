#pragma once

#include "bench/batch/BatchPauses.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace corvath::bench {

// The answer every scripted captcha of the benchmark scenarios takes.
inline constexpr const char* kScriptedCaptcha = "424242";

// The local portal's realistic year (its pop-ups after sign-in and its
// dashboard), serving `clients` further taxpayers of their own: distinct
// user names and GSTINs, each with GSTR-3B filed for April to June 2023.
// Every captcha is scripted to kScriptedCaptcha.
nlohmann::json batchScenario(int clients);

// A clients file of those taxpayers, each with one quarter (Q1) of gstr3b
// of 2023-24.
std::string quarterClientsText(int clients);

// The user name of client `number` (1-based) of the scenario.
std::string benchUsername(int number);

// The months of that quarter, as the portal names periods.
const std::vector<std::string>& quarterPeriods();

// The pauses the batch must take on the path of quarterClientsText(clients)
// through `scenario`, against which a sitting's time is measured.
BatchPauses quarterPauses(const nlohmann::json& scenario, int clients);

} // namespace corvath::bench
