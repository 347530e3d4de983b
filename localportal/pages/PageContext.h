#pragma once

#include "localportal/Pages.h"
#include "localportal/pages/CaptchaBook.h"

#include <memory>

namespace localportal::pages {

// What every page handler needs. The stores belong to the server that
// registers the pages and outlive its handlers.
struct PageContext {
    ScenarioStore& scenario;
    SessionStore& sessions;
    PortNumbers ports;
    std::shared_ptr<CaptchaBook> captchas; // shared by the handlers that hold a copy
};

// The menu bar of the signed-in pages, with the "Annual Return" entry.
std::string signedInMenu(const std::string& servicesOrigin, const std::string& returnsOrigin);

// The first row of a page's content pane: a breadcrumb trail whose second
// entry is a link (to `secondHref`) when given, plain text otherwise.
std::string breadcrumbRow(const std::string& homeHref, const std::string& secondText,
                          const std::string& secondHref, const std::string& thirdText);

void registerSignInPages(httplib::Server& services, const PageContext& context);
void registerWelcomePage(httplib::Server& services, const PageContext& context);
void registerDashboardPages(httplib::Server& returns, const PageContext& context);
void registerReturnPages(httplib::Server& returns, const PageContext& context);

} // namespace localportal::pages
