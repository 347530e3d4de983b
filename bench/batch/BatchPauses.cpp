/*
 * Works out how long a gstr3b batch has to wait by following the scenario's JSON along each
 * client's path, without running anything. addGstr3bClient first resolves the scenario to one
 * taxpayer, adds the sign-in and pop-up waits once, then the dashboard and return-page waits for
 * each period. Steps collect in `steps_`, merged by name across clients, and the two sums split
 * them into deliberate pauses and empty finds. refuseUnmodelled throws in the middle of the
 * periods, and steps added until then stay, so an object that threw should be discarded.
 */
#include "bench/batch/BatchPauses.h"

namespace corvath::bench {

namespace {

constexpr double kImplicitWait = 2;
constexpr double kDownloadWait = 5; // downloadWaitInSeconds
constexpr double kPresenceWait = 5; // selectFileReturn's wait for the quarter form

// Lets lookups be chained without checks: a missing member, or an object that is no object, gives
// one shared null, and a loop over null runs zero times. The result is otherwise a reference into
// `object`, which must outlive it.
const nlohmann::json& member(const nlohmann::json& object, const char* name) {
    static const nlohmann::json none;
    return object.is_object() && object.contains(name) ? object[name] : none;
}

// The scenario as the taxpayer of `username` sees it: its entry's members,
// the top level's for the rest.
nlohmann::json taxpayerView(const nlohmann::json& scenario, const std::string& username) {
    for (const auto& entry : member(scenario, "taxpayers")) {
        // The first entry with this username wins. An entry without credentials yields null, which
        // equals no name, and is passed over.
        if (member(member(entry, "credentials"), "username") != username)
            continue;
        nlohmann::json view = scenario;
        view.erase("taxpayers");
        // Members are replaced whole, not merged: an entry with its own "popups" hides everything
        // in the top level's "popups".
        for (const auto& [name, value] : entry.items())
            view[name] = value;
        return view;
    }
    // Reached only when the list has no match: the scenario's own credentials may still be the
    // ones meant.
    if (member(member(scenario, "credentials"), "username") == username)
        return scenario;
    throw UnmodelledBatch("the scenario has no taxpayer " + username);
}

// Only a real `true` counts; an absent member, null or the text "true" is false.
bool flag(const nlohmann::json& object, const char* name) {
    const auto& value = member(object, name);
    return value.is_boolean() && value.get<bool>();
}

// The first user with a GSTR3B record decides. Users without one are passed over, but if that
// first user has the return and none of its records is FIL, the answer is false even when a later
// user has filed.
bool gstr3bFiled(const nlohmann::json& month) {
    for (const auto& user : member(month, "users")) {
        bool found = false;
        for (const auto& record : member(user, "returns")) {
            if (record.value("return_ty", "") != "GSTR3B")
                continue;
            found = true;
            if (record.value("status", "") == "FIL")
                return true;
        }
        if (found)
            return false;
    }
    return false;
}

void refuseUnmodelled(const nlohmann::json& taxpayer, const std::string& period) {
    for (const char* option : {"year", "quarter", "period"}) {
        // An absent or zero delay passes; only a positive one is refused.
        const auto& delay =
            member(member(member(taxpayer, "dashboard"), "options_delay_ms"), option);
        if (delay.is_number() && delay.get<int>() > 0)
            throw UnmodelledBatch("delayed drop-down options are the portal's pace");
    }
    // addGstr3bClient relies on this check: it later indexes the month directly, which on a const
    // JSON object requires the key to exist.
    const auto& month = member(member(taxpayer, "returns"), period.c_str());
    if (month.is_null())
        throw UnmodelledBatch("the scenario has no role status for " + period);
    const auto& download = member(month, "download");
    if (member(download, "delay_ms").is_number() && download["delay_ms"].get<int>() > 0)
        throw UnmodelledBatch(period + ": a delayed download is the portal's pace");
    if (flag(download, "status_popup") || flag(download, "never"))
        throw UnmodelledBatch(period + ": the status pop-up or a file that never comes");
    const auto& tile = member(member(month, "tiles"), "GSTR3B");
    // A tile that is not mentioned passes; only an explicit false is refused. Likewise for the
    // button below, where only an empty text is refused.
    if (tile.is_boolean() && !tile.get<bool>())
        throw UnmodelledBatch(period + ": without its tile the run stops");
    const auto& button = member(download, "gstr3b_button");
    if (button.is_string() && button.get<std::string>().empty())
        throw UnmodelledBatch(period + ": without a download button the month never ends");
}

} // namespace

// A known step only has its count raised; the seconds and the kind given at its first call stand.
// One name must therefore always come with the same values. The order of first appearance is kept
// and becomes the order of the printed table.
void BatchPauses::add(const std::string& step, double seconds, bool emptyFind) {
    for (auto& known : steps_) {
        if (known.step == step) {
            ++known.times;
            return;
        }
    }
    steps_.push_back({step, seconds, 1, emptyFind});
}

double BatchPauses::fixedSeconds() const {
    double seconds = 0;
    for (const auto& step : steps_)
        seconds += step.emptyFind ? 0 : step.total();
    return seconds;
}

double BatchPauses::emptyFindSeconds() const {
    double seconds = 0;
    for (const auto& step : steps_)
        seconds += step.emptyFind ? step.total() : 0;
    return seconds;
}

// For a quarter of three filed months the fixed part is 1 + 1 s at sign-in and 3 x (2 + 1 + 5) s
// on the return pages, 26 s in all, plus 3 s if the Aadhaar link shows. The references taken below
// point into the local `taxpayer`, so it has to stay a named copy.
void BatchPauses::addGstr3bClient(const nlohmann::json& scenario, const std::string& username,
                                  const std::vector<std::string>& periods) {
    const nlohmann::json taxpayer = taxpayerView(scenario, username);

    // Signing in (SignIn.cpp): the pause after the password, the pause after
    // the captcha's Return, then the captcha-error and credentials-alert
    // finds, both empty on a good sign-in.
    add("sign-in: pause after the password", 1);
    add("sign-in: pause after the captcha's Return", 1);
    add("sign-in: no captcha error (empty find)", kImplicitWait, true);
    add("sign-in: no credentials alert (empty find)", kImplicitWait, true);

    // The pop-ups after sign-in (Popups.cpp): a shown or hidden core table
    // ends on Escape presses without a pause.
    const auto& popups = member(taxpayer, "popups");
    const auto& coreTable = member(popups, "coreTable");
    if (!coreTable.is_string() || coreTable.get<std::string>() == "absent")
        add("pop-ups: no core table (empty find)", kImplicitWait, true);
    // The link costs time either way: 3 s of pause when shown, 2 s of empty find when not. The
    // contact-number link below adds time only when it is not shown.
    if (flag(popups, "adhrtableV"))
        add("pop-ups: pause after the Aadhaar link", 3);
    else
        add("pop-ups: no Aadhaar link (empty find)", kImplicitWait, true);
    if (!flag(popups, "caNumpopupV"))
        add("pop-ups: no contact-number link (empty find)", kImplicitWait, true);

    const auto& dashboard = member(taxpayer, "dashboard");
    const auto& layout = member(dashboard, "layout");
    // Only the layout "period" lacks the quarter form; a missing layout counts as having it.
    const bool withQuarter = !layout.is_string() || layout.get<std::string>() != "period";
    for (const auto& period : periods) {
        refuseUnmodelled(taxpayer, period);
        // Choosing the month on the dashboard (Dashboards.cpp).
        if (!withQuarter)
            add("dashboard: no quarter form (presence wait)", kPresenceWait, true);
        if (!flag(dashboard, "first_place_year"))
            add("dashboard: no year drop-down above the form (empty find)", kImplicitWait, true);
        // An unfiled month costs its dashboard waits and nothing more, as there is no return page
        // to wait on.
        if (!gstr3bFiled(taxpayer["returns"][period]))
            continue;
        // The filed month's return page (Gstr3bRun.cpp); the file comes
        // within the download wait, so the file poll and the in-flight
        // watch (FilePoll.cpp) end at once.
        add("GSTR-3B page: pause before the buttons", 2);
        add("GSTR-3B page: pause before the two presses", 1);
        add("GSTR-3B page: download wait", kDownloadWait);
    }
}

} // namespace corvath::bench
