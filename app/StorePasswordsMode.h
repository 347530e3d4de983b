#pragma once

#include <filesystem>

namespace corvath {

// `--clients FILE --store-passwords`: nothing is downloaded; the file's
// passwords go into the system's credential store and a copy of the file
// without them is written beside it. Says what was done on standard output
// and in a box; returns the exit status, 1 when any password stayed behind.
int storePasswords(const std::filesystem::path& clientsFile);

} // namespace corvath
