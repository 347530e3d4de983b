/*
 * Answers two GSTR-2B requests, the user details and the statement data, for the taxpayer whose
 * session the request carries. Both handlers pass through SignedInRegistrar, which hands them that
 * taxpayer's scenario, then check the return period and reply in the portal's envelope. The
 * statement is made up from the period on the spot: each valid period yields one supplier with one
 * invoice, and only the GSTIN comes from the scenario.
 */
#include "localportal/Gstr2bApi.h"

#include "localportal/Envelope.h"
#include "localportal/PortalCalendar.h"
#include "localportal/ScenarioDefaults.h"
#include "localportal/SignedInTaxpayer.h"

namespace localportal {

using nlohmann::json;

void registerGstr2bApi(httplib::Server& server, const ScenarioStore& store,
                       const SessionStore& sessions) {
    const SignedInRegistrar signedIn(store, sessions);
    server.Get("/gstr2b/auth/api/gstr2b/getuserdtls",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   const auto period = req.get_param_value("rtnprd");
                   // The period is optional here: an absent one is echoed back as an empty string,
                   // while one that is present but malformed, even empty, is refused. The refusal
                   // still goes out with HTTP status 200, so a client must read the envelope's own
                   // status.
                   if (req.has_param("rtnprd") && !isReturnPeriod(period)) {
                       sendJson(res, failure("RTN_24", "Invalid return period."));
                       return;
                   }
                   auto profile = scenario.member("profile");
                   json data = {{"gstin", gstinOf(scenario)},
                                {"trdnm", profile.is_object() ? profile.value("tradeNam", "") : ""},
                                {"rtnprd", period},
                                {"fy", req.get_param_value("fy")},
                                {"gen2b", "Y"}};
                   sendJson(res, success(data));
               }));

    server.Get(
        "/gstr2b/auth/api/gstr2b/getdata",
        signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                    httplib::Response& res) {
            const auto period = req.get_param_value("rtnprd");
            // An absent period reads as an empty string and fails this check too. The check must
            // come before the substr calls below, which split MMYYYY: "042024" gives the invoice
            // number "TT/042024/7" and the date "15-04-2024".
            if (!isReturnPeriod(period)) {
                sendJson(res, failure("RTN_24", "Invalid return period."));
                return;
            }
            json documents = json::array(
                {{{"ctin", "29AABCT1332L1ZU"},
                  {"trdnm", "Tulsi Traders"},
                  {"inv",
                   json::array({{{"inum", "TT/" + period + "/7"},
                                 {"dt", "15-" + period.substr(0, 2) + "-" + period.substr(2)},
                                 {"val", 11800.0},
                                 {"txval", 10000.0},
                                 {"igst", 1800.0},
                                 {"itcavl", "Y"}}})}}});
            sendJson(res, success({{"gstin", gstinOf(scenario)},
                                   {"rtnprd", period},
                                   {"gendt", "14-" + period.substr(0, 2) + "-" + period.substr(2)},
                                   {"docdata", {{"b2b", documents}}}}));
        }));
}

} // namespace localportal
