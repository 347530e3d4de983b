#include "localportal/Pages.h"

#include "localportal/pages/CaptchaBook.h"
#include "localportal/pages/PageContext.h"

#include <iostream>
#include <memory>

namespace localportal {

void registerPages(httplib::Server& services, httplib::Server& returns, ScenarioStore& scenario,
                   SessionStore& sessions, const PortNumbers& ports) {
    // Every handler keeps a share of the captcha book, so it lives exactly as
    // long as the servers' handlers do.
    const pages::PageContext context{scenario, sessions, ports,
                                     std::make_shared<pages::CaptchaBook>(std::cout)};
    pages::registerSignInPages(services, context);
    pages::registerWelcomePage(services, context);
    pages::registerDashboardPages(returns, context);
    pages::registerReturnPages(returns, context);
}

} // namespace localportal
