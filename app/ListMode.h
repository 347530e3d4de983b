#pragma once

#include "app/AppContext.h"

#include <filesystem>

namespace corvath {

// The program started with `--clients FILE`: every client of the list, each
// captcha answered in the one window. Ends the process.
[[noreturn]] void runClientList(AppContext context, const std::filesystem::path& clientsFile);

} // namespace corvath
