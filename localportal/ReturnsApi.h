#pragma once

#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"

#include <httplib.h>

namespace localportal {

// The JSON API of the returns host: the profile, the period drop-down, the
// role status of a period and the further return data endpoints under
// "/returns/auth/api" and "/returns2/auth/api", and the state list; each
// answers from the signed-in session's taxpayer.
void registerReturnsApi(httplib::Server& server, const ScenarioStore& scenario,
                        const SessionStore& sessions);

} // namespace localportal
