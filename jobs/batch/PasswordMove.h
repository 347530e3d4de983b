#pragma once

#include "os/CredentialStore.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvath::jobs::batch {

// What moving a clients file's passwords into the store did.
struct PasswordsMoved {
    int stored = 0;
    // The file's copy with the stored passwords' cells emptied, beside it.
    std::filesystem::path copy;
    // The file was an Excel workbook, so the copy is its first sheet as CSV.
    bool copyOfWorkbook = false;
    // Users whose password the store refused, with its words; their cells
    // stay in the copy.
    std::vector<std::string> problems;
};

// Puts every password of the clients file into the store and writes a copy
// of the file without them ("<name>.without-passwords.csv" beside it; for a
// workbook, its first sheet as CSV). The file itself is never changed: the
// user deletes it once the copy serves.
// Throws ClientsFileError for a file that cannot be read, std::runtime_error
// when the copy cannot be written.
PasswordsMoved movePasswordsToStore(const std::filesystem::path& clientsFile,
                                    os::CredentialStore& store);

} // namespace corvath::jobs::batch
