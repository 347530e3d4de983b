#pragma once

#include "jobs/batch/ClientRun.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace corvath::testing {

// The parts of a list whose every browser fails at once: for what the list
// does around its clients (the close, the report) without Chromium.
inline jobs::batch::ClientRunParts noBrowserParts(const std::filesystem::path& clientsFolder,
                                                  jobs::batch::CaptchaQueue& captchas,
                                                  jobs::batch::BatchView& view,
                                                  jobs::CancelToken& stop) {
    jobs::batch::ClientRunParts parts;
    parts.startBrowser = [](const browser::LaunchOptions&,
                            browser::LaunchGuard&) -> std::shared_ptr<browser::Session> {
        throw std::runtime_error("no browser in this test");
    };
    parts.clientsFolder = clientsFolder;
    parts.captchas = &captchas;
    parts.view = &view;
    parts.stop = &stop;
    parts.apiLines = [](std::string_view) {};
    return parts;
}

} // namespace corvath::testing
