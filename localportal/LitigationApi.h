#pragma once

#include "localportal/EarlyAnswer.h"
#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"

#include <httplib.h>

namespace localportal {

// The services host's litigation API (DRC-03 case search, document hashes,
// case folders) and its document download. Unlike the returns API these
// replies carry no envelope. The POST handlers give early a first say, since
// requests with a body reach them before anything else could answer.
void registerLitigationApi(httplib::Server& server, const ScenarioStore& scenario,
                           const SessionStore& sessions, const EarlyAnswer& early);

} // namespace localportal
