#pragma once

#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"

#include <httplib.h>

namespace localportal {

// The JSON API of the GSTR-2B host under "/gstr2b/auth/api/gstr2b".
void registerGstr2bApi(httplib::Server& server, const ScenarioStore& scenario,
                       const SessionStore& sessions);

} // namespace localportal
