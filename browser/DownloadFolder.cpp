/*
 * Creates the folder before naming it to the browser, so a filesystem failure leaves the browser's
 * download setting unchanged.
 */
#include "browser/DownloadFolder.h"

#include "os/Utf8Path.h"

namespace corvath::browser {

void switchDownloadFolder(Session& session, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    session.executeCdp("Browser.setDownloadBehavior",
                       {{"behavior", "allow"}, {"downloadPath", os::utf8Path(folder)}});
}

} // namespace corvath::browser
