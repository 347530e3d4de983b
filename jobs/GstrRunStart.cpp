/*
 * Two gates ahead of a GSTR run: the year check answers with a bool that its caller has to act on,
 * while the folder step returns only once files can land.
 */
#include "jobs/GstrRunStart.h"

#include "jobs/BrowserLeftovers.h"
#include "jobs/FolderCheck.h"
#include "jobs/Periods.h"
#include "os/Utf8Path.h"

namespace corvath::jobs {

bool yearHasBegun(const RunContext& context) {
    // A request without a year becomes an empty text, which verify_date rejects with PeriodError,
    // so that case leaves by exception and not by the false below.
    const std::string financial_year = context.request.financial_year.value_or("");
    // April is the financial year's first month.
    if (verify_date(financial_year, "April"))
        return true;
    const std::string text = "The financial year " + financial_year +
                             " has not begun yet: there is nothing to download.";
    context.status->processing(text);
    context.status->debug(text);
    context.status->errorBox(text);
    context.status->close();
    return false;
}

void prepareDownloadFolder(const RunContext& context, const std::string& returnType,
                           const std::string& runningText) {
    const auto folder = context.folders.downloadFolderOf(returnType);
    waitUntilFolderCanTakeFiles(context, folder, runningText);
    for (const auto& removed : clearDeadDownloads(folder))
        context.status->debug("removed " + os::printablePath(removed) +
                              ", left by a browser that ended mid-download");
}

} // namespace corvath::jobs
