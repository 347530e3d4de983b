#pragma once

#include "localportal/PortNumbers.h"
#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"

#include <httplib.h>

namespace localportal {

// Registers the browser-facing pages (sign-in, welcome, dashboards, return
// pages, PDF downloads) on the services and returns hosts. The JSON API and
// the control endpoint are registered elsewhere; both share the two stores.
// The servers' pre-routing handler and logger are taken (journal, session
// check, scripted replies): leave them as they are.
void registerPages(httplib::Server& services, httplib::Server& returns, ScenarioStore& scenario,
                   SessionStore& sessions, const PortNumbers& ports);

} // namespace localportal
