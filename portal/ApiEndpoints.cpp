/*
 * Composes the addresses the portal client sends its requests to, from three hosts and fixed
 * paths, once at construction; they are const, so a change of host needs a new object. They hold
 * no query: the client's methods add the parameters for each request.
 */
#include "portal/ApiEndpoints.h"

namespace corvath::portal {

// Members are initialised in the order ApiEndpoints.h declares them, not the order of this list.
// The three base addresses must therefore stay declared first: DROPDOWN, for one, is BASE_URL plus
// "/dropdown", ending in "/returns/auth/api/dropdown", and would read an unbuilt string if
// declared above it. USER_PROFILE goes to the returns host although its path begins with
// "/services".
API::Endpoints::Endpoints(const PortalHosts& hosts)
    : BASE_URL(PortalHosts::origin(hosts.returns) + "/returns/auth/api"),
      ANNUAL_BASE_URL(PortalHosts::origin(hosts.returns) + "/returns2/auth/api"),
      LITSERV_BASE_URL(PortalHosts::origin(hosts.services) + "/litserv/auth/api"),
      USER_PROFILE(PortalHosts::origin(hosts.returns) + "/services/api/ustatus"),
      DROPDOWN(BASE_URL + "/dropdown"), ROLE_STATUS(BASE_URL + "/rolestatus"),
      DRC_SEARCH(LITSERV_BASE_URL + "/case/search"),
      DRC_ENCDOCS(LITSERV_BASE_URL + "/usr/getEncrypDocIds"),
      DRC_PDF(PortalHosts::origin(hosts.services) + "/downloadhb/download/new"),
      ALL_STATES(PortalHosts::origin(hosts.returns) + "/master/allstates"),
      FORM_DETAILS(BASE_URL + "/formdetails"),
      GSTR1_TOTAL_SUMMARY(BASE_URL + "/gstr1/totalsummarycount"),
      SUMMARY(BASE_URL + "/gstr3b/summary"), GSTR1_INVOICE(BASE_URL + "/gstr1/invoice"),
      USER_DETAILS(BASE_URL + "/gstr1/userdetails"), GSTR2A_CTIN(BASE_URL + "/gstr2a/ctin"),
      GSTR2A_B2B(BASE_URL + "/gstr2a/b2b"), GSTR2A_CDN(BASE_URL + "/gstr2a/cdn"),
      GSTR2A_B2BA(BASE_URL + "/gstr2a/b2ba"), TDS_DROPDOWN(BASE_URL + "/r2x/dropdown"),
      GSTR2B_USER_DETAILS(PortalHosts::origin(hosts.gstr2b) +
                          "/gstr2b/auth/api/gstr2b/getuserdtls"),
      GSTR2B_DATA(PortalHosts::origin(hosts.gstr2b) + "/gstr2b/auth/api/gstr2b/getdata"),
      ANNUAL_ROLE_STATUS(ANNUAL_BASE_URL + "/annualrolestatus"),
      GSTR9_SUMMARY(ANNUAL_BASE_URL + "/gstr9/summary"),
      GSTR9_ALL_DETAILS(ANNUAL_BASE_URL + "/gstr9/details/calc"),
      GSTR9_DETAILS(ANNUAL_BASE_URL + "/gstr9/getDetails"),
      TDS_ROLE_STATUS(ANNUAL_BASE_URL + "/2xrolestatus"),
      TDS_CREDIT_RECIEVED(ANNUAL_BASE_URL + "/gstr2x/tds"),
      TCS_CREDIT_RECIEVED(ANNUAL_BASE_URL + "/gstr2x/tcs"),
      TDS_SUMMARY(ANNUAL_BASE_URL + "/gstr2x/summary"),
      GSTR4A_INVOICE(ANNUAL_BASE_URL + "/gstr4a/invoice"),
      GSTR4A_SUMMARY(ANNUAL_BASE_URL + "/gstr4a/secsummary"), CMP_GET(ANNUAL_BASE_URL + "/cmp/get"),
      DRC_FOLDER(LITSERV_BASE_URL + "/case/folder"),
      DRC_FOLDER_ITEMS(LITSERV_BASE_URL + "/case/folder/items") {}

} // namespace corvath::portal
