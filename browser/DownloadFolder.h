#pragma once

#include "browser/Session.h"

#include <filesystem>

namespace corvath::browser {

// Points a running browser's downloads at another folder, made when
// missing, for the next job of one sign-in. Unlike the launch's own setting,
// a failure here throws (WebDriverError, or the folder's filesystem_error):
// the preference set at launch would otherwise send the next job's files
// into the previous job's folder.
void switchDownloadFolder(Session& session, const std::filesystem::path& folder);

} // namespace corvath::browser
