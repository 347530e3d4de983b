#include "jobs/batch/PasswordMove.h"

#include "jobs/batch/ClientsFile.h"
#include "jobs/files/FileReplacement.h"
#include "os/Utf8Path.h"

#include <fstream>
#include <iterator>
#include <set>

namespace corvath::jobs::batch {

PasswordsMoved movePasswordsToStore(const std::filesystem::path& clientsFile,
                                    os::CredentialStore& store) {
    const ClientsList list = readClientsFile(clientsFile);
    std::ifstream in(clientsFile, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});

    PasswordsMoved moved;
    std::set<int> storedRows;
    for (const auto& client : list.clients) {
        if (client.password.empty())
            continue;
        try {
            store.remember(client.username, client.password);
            storedRows.insert(client.row);
            ++moved.stored;
        } catch (const os::StoreError& failure) {
            moved.problems.push_back("row " + std::to_string(client.row) + ": " + failure.what());
        }
    }
    std::filesystem::path name = clientsFile.stem();
    name += ".without-passwords";
    name += clientsFile.extension();
    moved.copy = clientsFile.parent_path() / name;
    FileReplacement copy(moved.copy);
    copy.write(clientsTextWithoutPasswords(bytes, storedRows));
    copy.putInPlace();
    return moved;
}

} // namespace corvath::jobs::batch
