/*
 * Hands the listed passwords to the store row by row, then writes a copy of the list in which the
 * accepted rows have an empty password cell. The list is read before the store is touched, so an
 * unusable file changes nothing. The copy comes last because it depends on which rows were stored.
 */
#include "jobs/batch/PasswordMove.h"

#include "jobs/batch/ClientsFile.h"
#include "jobs/files/FileReplacement.h"

#include <set>

namespace corvath::jobs::batch {

PasswordsMoved movePasswordsToStore(const std::filesystem::path& clientsFile,
                                    os::CredentialStore& store) {
    const ClientsFile file(clientsFile);
    const ClientsList& list = file.list();

    PasswordsMoved moved;
    std::set<int> storedRows;
    for (const auto& client : list.clients) {
        if (client.password.empty())
            continue;
        try {
            store.remember(client.username, client.password);
            // Reached when remember did not throw; a refused password therefore keeps its cell in
            // the copy and is not lost.
            storedRows.insert(client.row);
            ++moved.stored;
        } catch (const os::StoreUnavailable& failure) {
            // Gone, locked or frozen, the store would refuse the later rows
            // too, each after its own wait.
            moved.problems.push_back("row " + std::to_string(client.row) + ": " + failure.what() +
                                     "; this row and the rows after it keep their passwords");
            break;
        } catch (const os::StoreError& failure) {
            // This failure is the row's own, so the loop goes on with the next.
            moved.problems.push_back("row " + std::to_string(client.row) + ": " + failure.what());
        }
    }
    moved.copy = file.copyWithoutPasswords();
    moved.copyOfWorkbook = file.isWorkbook();
    FileReplacement copy(moved.copy);
    copy.write(file.textWithoutPasswords(storedRows));
    copy.putInPlace();
    return moved;
}

} // namespace corvath::jobs::batch
