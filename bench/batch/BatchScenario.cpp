/*
 * Makes the three inputs that must agree for the batch benchmark: the portal's scenario, the
 * client list in CSV form and the expected pauses. All of them derive names and passwords from the
 * client's number, counted from 1, so a list row signs in as the taxpayer of the same number.
 * Callers should pass the same client count to each, and the months of quarterPeriods must stay
 * those of the quarter named in the list.
 */
#include "bench/batch/BatchScenario.h"

#include "tests/support/LocalPortalProcess.h"

#include <vector>

namespace corvath::bench {

namespace {

constexpr int kScriptedAnswers = 200;

// Pads but never cuts: 7 gives "07", 12 gives "12", 100 gives "100".
std::string twoDigits(int number) {
    return (number < 10 ? "0" : "") + std::to_string(number);
}

std::string password(int number) {
    return "Bench@" + twoDigits(number);
}

// Distinct per client; letters and digits in the GSTIN's shape.
std::string gstin(int number) {
    // Client 3 gets 27AABCB0300K1Z3, 15 characters. From 100 on it would be 16, so the shape holds
    // up to client 99. The last digit just repeats the number's own and is no computed check
    // digit.
    return "27AABCB" + twoDigits(number) + "00K1Z" + std::to_string(number % 10);
}

nlohmann::json filedQuarter() {
    const nlohmann::json filedMonth = {{"users",
                                        {{{"returns",
                                           {{{"return_ty", "GSTR1"}, {"status", "FIL"}},
                                            {{"return_ty", "GSTR2A"}, {"status", "GEN"}},
                                            {{"return_ty", "GSTR2B"}, {"status", "GEN"}},
                                            {{"return_ty", "GSTR3B"}, {"status", "FIL"}}}}}}}};
    nlohmann::json quarter;
    // Every month has GSTR3B filed, which is what makes gstr3bFiled count the return page's pauses
    // for all three.
    for (const auto& period : quarterPeriods())
        quarter[period] = filedMonth;
    return quarter;
}

} // namespace

std::string benchUsername(int number) {
    return "bench_client_" + twoDigits(number);
}

nlohmann::json batchScenario(int clients) {
    nlohmann::json scenario = corvath::testing::LocalPortalProcess::defaultScenario();
    scenario["signin"]["captchas"] = std::vector<std::string>(kScriptedAnswers, kScriptedCaptcha);
    nlohmann::json taxpayers = nlohmann::json::array();
    for (int number = 1; number <= clients; ++number) {
        // Starts from the default profile, so only the two names differ between clients.
        nlohmann::json profile = scenario.value("profile", nlohmann::json::object());
        profile["lgnm"] = "BENCH CLIENT " + twoDigits(number) + " PRIVATE LIMITED";
        profile["tradeNam"] = "Bench Client " + twoDigits(number);
        taxpayers.push_back(
            {{"credentials", {{"username", benchUsername(number)}, {"password", password(number)}}},
             {"gstin", gstin(number)},
             {"profile", profile},
             {"returns", filedQuarter()},
             {"drc03", {{"cases", nlohmann::json::array()}}}});
    }
    scenario["taxpayers"] = taxpayers;
    return scenario;
}

// The list lives until the program ends, so callers may keep the reference. The keys are month
// then year, April to June 2023.
const std::vector<std::string>& quarterPeriods() {
    static const std::vector<std::string> periods{"042023", "052023", "062023"};
    return periods;
}

BatchPauses quarterPauses(const nlohmann::json& scenario, int clients) {
    BatchPauses pauses;
    for (int number = 1; number <= clients; ++number)
        pauses.addGstr3bClient(scenario, benchUsername(number), quarterPeriods());
    return pauses;
}

// Fields are written without quotes, so none of them may contain a comma, and their order has to
// follow the header row.
std::string quarterClientsText(int clients) {
    std::string text = "client,username,password,jobs,year,month\r\n";
    for (int number = 1; number <= clients; ++number)
        text += "Client " + twoDigits(number) + "," + benchUsername(number) + "," +
                password(number) + ",gstr3b,2023-24,Q1\r\n";
    return text;
}

} // namespace corvath::bench
