#pragma once

#include "browser/BrowserLaunch.h"
#include "jobs/CancelToken.h"
#include "jobs/ClientSession.h"
#include "jobs/ListPolicy.h"
#include "jobs/batch/BatchView.h"
#include "jobs/batch/CaptchaQueue.h"
#include "jobs/batch/ClientsFile.h"
#include "jobs/batch/NextStep.h"
#include "jobs/batch/PasswordKeeper.h"
#include "jobs/report/ReportFiles.h"
#include "portal/PortalHosts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace corvath::jobs::batch {

// What every client's run takes from the list around it.
struct ClientRunParts {
    BrowserStarter startBrowser;
    // Without a download folder: each client gets its own.
    browser::LaunchOptions launch;
    portal::PortalHosts hosts;
    // "clients" in the data folder; a client's folders are under its label.
    std::filesystem::path clientsFolder;
    CaptchaQueue* captchas = nullptr;
    // How long a client's captcha may wait for the operator.
    std::chrono::steady_clock::duration captchaPatience = std::chrono::minutes(10);
    // The list's bounds and resume, for every step of every client.
    ListPolicy policy;
    BatchView* view = nullptr;
    // The window's close: ends the client's browser and every wait.
    const CancelToken* stop = nullptr;
    std::function<void(std::string_view)> apiLines;
    // Throws when the screenshot is no picture the window can show; the
    // sign-in then takes another.
    std::function<void(const PngBytes&)> checkPicture;
    // For the rows whose password cell is empty; null asks for every such
    // password in the panel.
    PasswordKeeper* passwords = nullptr;
    // Each report row as it is decided.
    std::function<void(const ReportRow&)> addRow;
    // The list's file name ("clients.xlsx"), so that a refused password's
    // words send the operator to its row.
    std::string listName;
};

// Where the client stands in the list, for "Client 3 of 12: <label>", and
// which session line it uses.
struct ClientPlace {
    int number = 0;
    int total = 0;
    int slot = 0;
};

// How the client's sitting ended, for the summary sheet and the window.
struct ClientResult {
    std::string gstin;
    // "complete", "incomplete", "credentials refused", "password expired",
    // "portal error", "failed", "not run", "stopped".
    std::string outcome;
    std::string reason;
    // The password the client last tried to sign in with, for its next step.
    PasswordSource password = PasswordSource::ListRow;
    // Ended because a download folder could not take files for as long as
    // the list waits; the next clients would likely meet the same disk.
    bool folderCouldNotTakeFiles = false;
};

// The client's download folders under `clientsFolder`/<label>.
JobFolders clientFolders(const std::filesystem::path& clientsFolder, const std::string& label);

// One client's whole road: a browser with a fresh profile, the sign-in with
// the operator's captcha answers through the queue, each of the client's
// jobs in turn on that sign-in, and the browser quit. Whatever happens to
// this client is recorded and returned, never thrown, so the next client
// starts; only the window's close ends it early ("stopped").
ClientResult runClient(const ClientRow& client, ClientPlace place, const ClientRunParts& parts);

} // namespace corvath::jobs::batch
