/*
 * Answers the GET routes of the returns host: profile, state list, period lookups and the
 * summaries and invoices of the return forms. Handlers wrapped by signedIn receive the signed-in
 * taxpayer's scenario; the others answer from the request alone. Most check the period first, then
 * build a reply from the scenario's records or from amounts computed out of the period and a fixed
 * salt, and send it in a success or failure envelope. No handler keeps state, so the same request
 * against the same scenario gets the same reply.
 */
#include "localportal/ReturnsApi.h"

#include "portal/States.h"

#include "localportal/Envelope.h"
#include "localportal/PortalCalendar.h"
#include "localportal/ScenarioDefaults.h"
#include "localportal/SignedInTaxpayer.h"

#include <cmath>
#include <string>

namespace localportal {
namespace {

using nlohmann::json;

// The scenario's record of one return period, null when it has none.
json periodRecord(const TaxpayerScenario& scenario, const std::string& period) {
    const auto returns = scenario.member("returns");
    if (!returns.is_object()) {
        // The empty braces make a null value here, not an empty object; rolestatus tells a missing
        // record by is_null().
        return {};
    }
    auto found = returns.find(period);
    return found == returns.end() ? json() : *found;
}

// Most endpoints answer for any well-formed period; a missing or malformed
// one is refused as the portal refuses it.
bool requirePeriod(const httplib::Request& request, httplib::Response& response,
                   const std::string& key, std::string& period) {
    // A missing parameter reads as empty text, which fails the length check in isReturnPeriod, so
    // it takes the same path as a malformed one. The key is passed in because the endpoints name
    // the period differently: "rtn_prd", "return_prd", "ret_period" or "fp".
    period = request.get_param_value(key);
    if (!isReturnPeriod(period)) {
        sendJson(response, failure("RET11416", "Invalid return period."));
        return false;
    }
    return true;
}

// A deterministic amount per period and section, so replies differ from one
// period to the next without a scenario having to spell them out.
double amountFor(const std::string& period, int salt) {
    // A hash over the characters; unsigned arithmetic wraps round without undefined behaviour. The
    // remainder keeps the result between 10000.5 and 909999.5. With a 32-bit unsigned, "042023"
    // hashes to 3626420308; salt 1 adds 7919, the remainder is 328227 and the amount 338227.5.
    // Changing a constant here changes the figures of nearly every reply below.
    unsigned value = 17;
    for (char c : period) {
        value = value * 31 + static_cast<unsigned char>(c);
    }
    return static_cast<double>((value + salt * 7919) % 900000 + 10000) + 0.5;
}

// Rounds to two decimals, so a product such as base * 0.18 does not show the long tail of its
// binary fraction in the JSON.
double rupees(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// Puts the whole tax, 18 % of txval, into iamt and leaves the other three at zero: 338227.5 gives
// 60880.95. Callers pass a different salt for each line of a reply, so the lines do not all show
// the same figure.
json taxLine(const std::string& period, int salt) {
    const double base = amountFor(period, salt);
    return {{"txval", base},
            {"iamt", rupees(base * 0.18)},
            {"camt", 0.0},
            {"samt", 0.0},
            {"csamt", 0.0}};
}

// Stands in when a record has no section counts of its own. The proc_cnt values also set how many
// parties totalsummarycount lists for a section: three for B2B, none for EXP.
json defaultSectionCounts() {
    return json::array({{{"sec_name", "B2B"}, {"proc_cnt", 3}, {"pend_cnt", 0}},
                        {{"sec_name", "B2CS"}, {"proc_cnt", 2}, {"pend_cnt", 0}},
                        {{"sec_name", "CDNR"}, {"proc_cnt", 0}, {"pend_cnt", 0}},
                        {{"sec_name", "EXP"}, {"proc_cnt", 0}, {"pend_cnt", 0}},
                        {{"sec_name", "HSN"}, {"proc_cnt", 4}, {"pend_cnt", 0}},
                        {{"sec_name", "DOC_ISSUE"}, {"proc_cnt", 1}, {"pend_cnt", 0}}});
}

// Two invoices for a period that the caller has already checked, since the text is cut at fixed
// places. An empty ctin selects a default supplier.
json invoicesFor(const std::string& period, const std::string& ctin) {
    json invoices = json::array();
    // For "042023" the first invoice is "INV/2023/1", dated "11-04-2023", with val 399108.45 on a
    // taxable 338227.5. The day is "1" followed by i, giving 11 and 12, which exist in every
    // month; that form only works while i has one digit.
    for (int i = 1; i <= 2; ++i) {
        const double value = amountFor(period, i);
        invoices.push_back(
            {{"ctin", ctin.empty() ? "29AABCT1332L1ZU" : ctin},
             {"inum", "INV/" + period.substr(2) + "/" + std::to_string(i)},
             {"idt", "1" + std::to_string(i) + "-" + period.substr(0, 2) + "-" + period.substr(2)},
             {"val", rupees(value * 1.18)},
             {"pos", "27"},
             {"rchrg", "N"},
             {"inv_typ", "R"},
             {"flag", "U"},
             {"itms",
              json::array({{{"num", 1},
                            {"itm_det",
                             {{"txval", value}, {"rt", 18}, {"iamt", rupees(value * 0.18)}}}}})}});
    }
    return invoices;
}

// totalsummarycount picks from this list with i % 2, so it must keep at least two entries, and a
// third would not be used there.
json supplierList() {
    return json::array(
        {{{"ctin", "29AABCT1332L1ZU"}, {"trdnm", "Tulsi Traders"}, {"cfs", "Y"}},
         {{"ctin", "27AAACR5055K1Z7"}, {"trdnm", "Rane Engineering Works"}, {"cfs", "Y"}}});
}

void registerProfileAndMasters(httplib::Server& server, const SignedInRegistrar& signedIn) {
    server.Get("/services/api/ustatus",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request&,
                           httplib::Response& res) {
                   auto profile = scenario.member("profile");
                   // A scenario may leave the profile out; the reply then holds the GSTIN alone.
                   if (!profile.is_object()) {
                       profile = json::object();
                   }
                   // Set last, over any "gstin" in the profile itself, so this reply agrees with
                   // the others that take theirs from gstinOf. The profile is sent bare, without
                   // the success envelope.
                   profile["gstin"] = gstinOf(scenario);
                   sendJson(res, profile);
               }));

    // Not wrapped by signedIn because the reply is the same for everyone. The session is still
    // required: "/master/" is among the prefixes that PortalServers checks before routing.
    server.Get("/master/allstates", [](const httplib::Request&, httplib::Response& res) {
        json states = json::array();
        // The product's own table: one list of the codes, and the client's
        // tests hold it against an independent copy.
        for (const auto& [code, name] : corvath::portal::States::all()) {
            states.push_back({{"stcd", std::string(code)}, {"stnm", std::string(name)}});
        }
        sendJson(res, success(states));
    });
}

void registerPeriodLookups(httplib::Server& server, const SignedInRegistrar& signedIn) {
    auto dropdown = signedIn(
        [](const TaxpayerScenario& scenario, const httplib::Request& req, httplib::Response& res) {
            // Only the exact text "true" asks for annual periods; a missing flag or any other
            // value gives the monthly list.
            const bool annual = req.get_param_value("annualRtnFlg") == "true";
            json years = json::array();
            for (const auto& year : financialYears(scenario)) {
                const auto months = monthsOfFinancialYear(year);
                json entries = json::array();
                // A scenario year that is not of the form "2023-24" has no months, and back() on
                // an empty vector is undefined, hence the check. Such a year is still listed, with
                // an empty month list. For "2023-24" the annual entry has the value "032024".
                if (annual && !months.empty()) {
                    // Annual returns have one period, the year's last month.
                    entries.push_back({{"month", "Annual"}, {"value", months.back().value}});
                } else {
                    for (const auto& month : months) {
                        entries.push_back({{"month", month.month}, {"value", month.value}});
                    }
                }
                years.push_back({{"year", year}, {"months", entries}});
            }
            sendJson(res, success({{"Years", years}}));
        });
    // Both paths share one handler and so give the same years.
    server.Get("/returns/auth/api/dropdown", dropdown);
    server.Get("/returns/auth/api/r2x/dropdown", dropdown);

    server.Get("/returns/auth/api/rolestatus",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   const auto period = req.get_param_value("rtn_prd");
                   const auto record = periodRecord(scenario, period);
                   // There is no separate check of the period's form. Malformed or missing text
                   // normally finds no record and gets the same failure as a period the scenario
                   // does not list.
                   if (record.is_null()) {
                       sendJson(res, failure("RET11416",
                                             "No return is available for the selected period."));
                       return;
                   }
                   // A record without users still succeeds, with an empty list.
                   auto users = record.value("users", json::array());
                   sendJson(res, success({{"user", users}, {"rtn_prd", period}}));
               }));
}

void registerGstr1(httplib::Server& server, const SignedInRegistrar& signedIn) {
    server.Get("/returns/auth/api/formdetails",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "rtn_prd", period)) {
                       return;
                   }
                   const auto type = req.get_param_value("rtn_typ");
                   std::string status = "NF";
                   const auto record = periodRecord(scenario, period);
                   // Looks through the returns of all users in the record. The loops do not stop
                   // at a match, so when several entries have the requested type, the last one
                   // decides the status; with no match it stays "NF".
                   for (const auto& user : record.value("users", json::array())) {
                       for (const auto& ret : user.value("returns", json::array())) {
                           if (ret.value("return_ty", "") == type) {
                               status = ret.value("status", "NF");
                           }
                       }
                   }
                   sendJson(res, success({{"gstin", gstinOf(scenario)},
                                          {"rtn_prd", period},
                                          {"rtn_typ", type},
                                          {"status", status},
                                          {"frm_typ", "M"}}));
               }));

    server.Get("/returns/auth/api/gstr1/userdetails",
               [](const httplib::Request& req, httplib::Response& res) {
                   const auto ctin = req.get_param_value("ctin");
                   if (ctin.empty()) {
                       sendJson(res, failure("RET191106", "Counterparty GSTIN is required."));
                       return;
                   }
                   // The trade name is made from five characters of the ctin, starting at the
                   // third: "29AABCT1332L1ZU" gives "Counterparty AABCT".
                   sendJson(res, success({{"ctin", ctin},
                                          {"trdnm", "Counterparty " + ctin.substr(2, 5)},
                                          {"sts", "Active"}}));
               });

    // Has two forms: without "sec_name" it returns the counts of all sections, with it the totals
    // of that section and a list of counterparties.
    server.Get("/returns/auth/api/gstr1/totalsummarycount",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "rtn_prd", period)) {
                       return;
                   }
                   auto counts = periodRecord(scenario, period).value("sec_count", json());
                   // A sec_count of the scenario replaces the defaults as a whole; the two are not
                   // merged, so sections it leaves out are absent from the reply.
                   if (!counts.is_array()) {
                       counts = defaultSectionCounts();
                   }
                   if (!req.has_param("sec_name")) {
                       sendJson(res, success({{"rtn_prd", period}, {"sec_count", counts}}));
                       return;
                   }
                   const auto section = req.get_param_value("sec_name");
                   // Stays zero for a section that is not among the counts. The reply is then
                   // still a success, with no parties and a total of 0.0.
                   int records = 0;
                   for (const auto& entry : counts) {
                       if (entry.value("sec_name", "") == section) {
                           records = entry.value("proc_cnt", 0);
                       }
                   }
                   json parties = json::array();
                   for (int i = 0; i < records; ++i) {
                       // One party per record, taking the two suppliers in turn: three records
                       // give the first, the second and the first again. The index is also the
                       // salt, so their amounts differ.
                       parties.push_back({{"ctin", supplierList()[i % 2]["ctin"]},
                                          {"ttl_rec", 1},
                                          {"ttl_val", amountFor(period, i)}});
                   }
                   sendJson(res, success({{"sec_nm", section},
                                          {"ttl_rec", records},
                                          {"ttl_val", records ? amountFor(period, 99) : 0.0},
                                          {"cpty_sum", parties}}));
               }));

    server.Get("/returns/auth/api/gstr1/invoice", [](const httplib::Request& req,
                                                     httplib::Response& res) {
        std::string period;
        if (!requirePeriod(req, res, "rtn_prd", period)) {
            return;
        }
        sendJson(res,
                 success({{"processedInvoice", invoicesFor(period, req.get_param_value("ctin"))}}));
    });

    server.Get("/returns/auth/api/gstr3b/summary",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "rtn_prd", period)) {
                       return;
                   }
                   // Salts 1 to 5 give the five lines separate amounts. itc_net is therefore not
                   // computed from itc_avl, and a test should not expect the two to add up.
                   sendJson(res, success({{"gstin", gstinOf(scenario)},
                                          {"ret_period", period},
                                          {"sup_details",
                                           {{"osup_det", taxLine(period, 1)},
                                            {"osup_zero", taxLine(period, 2)},
                                            {"osup_nil_exmp", taxLine(period, 3)}}},
                                          {"itc_elg",
                                           {{"itc_avl", json::array({taxLine(period, 4)})},
                                            {"itc_net", taxLine(period, 5)}}}}));
               }));
}

void registerGstr2a(httplib::Server& server) {
    server.Get("/returns/auth/api/gstr2a/ctin",
               [](const httplib::Request& req, httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "rtn_prd", period)) {
                       return;
                   }
                   // The requested section name is only echoed; the supplier list is the same for
                   // every section and period.
                   sendJson(res, success({{"section_name", req.get_param_value("section_name")},
                                          {"ctin", supplierList()}}));
               });
    // Three routes that differ in path and in the key of their reply. The key is copied into a
    // std::string as an init-capture, because C++17 does not let a lambda capture a structured
    // binding directly, and so that the comparison with "cdn" below looks at the text and not at
    // pointers.
    for (const auto& [path, key] : {std::pair{"/returns/auth/api/gstr2a/b2b", "b2b"},
                                    std::pair{"/returns/auth/api/gstr2a/cdn", "cdn"},
                                    std::pair{"/returns/auth/api/gstr2a/b2ba", "b2ba"}}) {
        server.Get(
            path, [key = std::string(key)](const httplib::Request& req, httplib::Response& res) {
                std::string period;
                if (!requirePeriod(req, res, "rtn_prd", period)) {
                    return;
                }
                json parties = json::array();
                for (const auto& supplier : supplierList()) {
                    // The "cdn" reply names its documents "nt", the other two "inv"; their content
                    // has the same shape.
                    parties.push_back({{"ctin", supplier["ctin"]},
                                       {"cfs", "Y"},
                                       {key == "cdn" ? "nt" : "inv", invoicesFor(period, "")}});
                }
                sendJson(res, success({{key, parties}}));
            });
    }
}

// One user with one return of the given type, marked "FIL". Callers may extend the result, so its
// shape, an array whose first element has a "returns" array, is part of what they rely on.
json annualUsers(const std::string& type) {
    return json::array({{{"returns", json::array({{{"return_ty", type}, {"status", "FIL"}}})}}});
}

void registerAnnualReturns(httplib::Server& server, const SignedInRegistrar& signedIn) {
    server.Get("/returns2/auth/api/annualrolestatus",
               [](const httplib::Request& req, httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "return_prd", period)) {
                       return;
                   }
                   auto users = annualUsers("GSTR9");
                   // Added to the same user's returns, so the reply shows one type with status
                   // "FIL" and one with "NF".
                   users[0]["returns"].push_back({{"return_ty", "GSTR9C"}, {"status", "NF"}});
                   sendJson(res, success({{"user", users}, {"return_prd", period}}));
               });
    server.Get("/returns2/auth/api/gstr9/summary",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "fp", period)) {
                       return;
                   }
                   // The salts from 11 on keep these tables apart from the monthly summary, which
                   // uses 1 to 5 for the same period.
                   sendJson(res, success({{"gstin", gstinOf(scenario)},
                                          {"fp", period},
                                          {"table4", taxLine(period, 11)},
                                          {"table5", taxLine(period, 12)},
                                          {"table6", taxLine(period, 13)}}));
               }));
    auto details = signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                               httplib::Response& res) {
        std::string period;
        if (!requirePeriod(req, res, "ret_period", period)) {
            return;
        }
        const auto gstin = req.get_param_value("gstin");
        // A missing "gstin" reads as empty text and is refused like a wrong one. The period is
        // checked before it, so a request with both wrong gets the period's error.
        if (gstin != gstinOf(scenario)) {
            sendJson(res, failure("RT-9AC-101", "GSTIN does not match the signed-in taxpayer."));
            return;
        }
        json data = {{"gstin", gstin}, {"ret_period", period}};
        // The section name is echoed only when the request has it. It does not affect the figures,
        // which use salt 21 for every section.
        if (req.has_param("sec_name")) {
            data["sec_name"] = req.get_param_value("sec_name");
        }
        data["details"] = taxLine(period, 21);
        sendJson(res, success(data));
    });
    // Two paths, one handler: both give identical details.
    server.Get("/returns2/auth/api/gstr9/details/calc", details);
    server.Get("/returns2/auth/api/gstr9/getDetails", details);

    server.Get("/returns2/auth/api/cmp/get",
               signedIn([](const TaxpayerScenario& scenario, const httplib::Request& req,
                           httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "ret_period", period)) {
                       return;
                   }
                   // The same test as for the annual details, but refused with this endpoint's own
                   // code and message.
                   if (req.get_param_value("gstin") != gstinOf(scenario)) {
                       sendJson(res, failure("CMP-08-204", "No CMP-08 statement for this GSTIN."));
                       return;
                   }
                   sendJson(res, success({{"gstin", gstinOf(scenario)},
                                          {"ret_period", period},
                                          {"status", "NF"},
                                          {"tax_pay", taxLine(period, 31)}}));
               }));
}

void registerCreditsAndComposition(httplib::Server& server) {
    server.Get("/returns2/auth/api/2xrolestatus",
               [](const httplib::Request& req, httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "return_prd", period)) {
                       return;
                   }
                   sendJson(res, success({{"user", annualUsers("GSTR2X")}}));
               });
    // The two routes differ only in the path and in the key that holds the credits; for one period
    // their amounts are equal.
    for (const auto& [path, key] : {std::pair{"/returns2/auth/api/gstr2x/tds", "tds"},
                                    std::pair{"/returns2/auth/api/gstr2x/tcs", "tcs"}}) {
        server.Get(path,
                   [key = std::string(key)](const httplib::Request& req, httplib::Response& res) {
                       std::string period;
                       if (!requirePeriod(req, res, "rtn_prd", period)) {
                           return;
                       }
                       json credits = json::array();
                       for (const auto& supplier : supplierList()) {
                           // The size is read before the line is added, so the first supplier gets
                           // salt 41 and the second 42.
                           auto line = taxLine(period, static_cast<int>(credits.size()) + 41);
                           line["ctin"] = supplier["ctin"];
                           line["deductor_name"] = supplier["trdnm"];
                           credits.push_back(line);
                       }
                       sendJson(res, success({{key, credits}}));
                   });
    }
    server.Get("/returns2/auth/api/gstr2x/summary", [](const httplib::Request& req,
                                                       httplib::Response& res) {
        std::string period;
        if (!requirePeriod(req, res, "rtn_prd", period)) {
            return;
        }
        // Holds one line of each kind, made with salts of its own, so these are not totals of the
        // credit lists above. The return type is echoed unchecked.
        sendJson(res, success({{"rtn_typ", req.get_param_value("rtn_typ")},
                               {"summary",
                                {{"tds", taxLine(period, 51)}, {"tcs", taxLine(period, 52)}}}}));
    });
    server.Get("/returns2/auth/api/gstr4a/invoice",
               [](const httplib::Request& req, httplib::Response& res) {
                   const auto period = req.get_param_value("rtn_prd");
                   // The period is optional here, unlike in the other invoice endpoint, so
                   // requirePeriod does not fit. A parameter that is present but empty is refused;
                   // only when it is absent does the empty text below turn into "042023".
                   if (req.has_param("rtn_prd") && !isReturnPeriod(period)) {
                       sendJson(res, failure("RET11416", "Invalid return period."));
                       return;
                   }
                   sendJson(res, success({{"b2b", invoicesFor(period.empty() ? "042023" : period,
                                                              req.get_param_value("ctin"))}}));
               });
    server.Get("/returns2/auth/api/gstr4a/secsummary",
               [](const httplib::Request& req, httplib::Response& res) {
                   std::string period;
                   if (!requirePeriod(req, res, "rtn_prd", period)) {
                       return;
                   }
                   // The record count of 2 matches the number of invoices that invoicesFor makes.
                   // It is written out here, so a change there has to be repeated.
                   sendJson(res, success({{"sec_name", req.get_param_value("sec_name")},
                                          {"ttl_rec", 2},
                                          {"ttl_val", amountFor(period, 61)}}));
               });
}

} // namespace

// The groups that receive signedIn have handlers that read the taxpayer's scenario. registerGstr2a
// and registerCreditsAndComposition do without it and make no session check of their own; their
// paths rely on the one PortalServers makes before routing. A new route outside its prefixes would
// be open to requests without a session unless it is wrapped by signedIn.
void registerReturnsApi(httplib::Server& server, const ScenarioStore& scenario,
                        const SessionStore& sessions) {
    const SignedInRegistrar signedIn(scenario, sessions);
    registerProfileAndMasters(server, signedIn);
    registerPeriodLookups(server, signedIn);
    registerGstr1(server, signedIn);
    registerGstr2a(server);
    registerAnnualReturns(server, signedIn);
    registerCreditsAndComposition(server);
}

} // namespace localportal
